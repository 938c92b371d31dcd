#pragma once

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

class IkAnimation;

// Sits on the animator's scene object and hands the animator's IK pass to the IkAnimation that registered
// with it last. Before any has registered it does nothing, and the animation's pose stands.
class IkAnimationTarget : public platform::Component {
 public:
  // The animator on this scene object, found on first use and kept.
  platform::Animator* animator();
  // Registers `ikAnimation` as the driver of the next IK passes.
  void ManualUpdate(IkAnimation* ikAnimation);
  IkAnimation* ikAnimation() const { return _ikAnimation.get(); }

  void OnAnimatorIK(int layerIndex) override;

 private:
  platform::Ref<platform::Animator> _animator;
  platform::Ref<IkAnimation> _ikAnimation;
};
