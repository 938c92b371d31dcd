/*
 * Forwards each IK pass to the last registered driver and drops it while that is null; an animator
 * lookup that finds nothing is repeated on the next call.
 */
#include "level/IkAnimationTarget.h"

#include "level/IkAnimation.h"

platform::Animator* IkAnimationTarget::animator() {
  if (!_animator) _animator = GetComponent<platform::Animator>();
  return _animator.get();
}

void IkAnimationTarget::ManualUpdate(IkAnimation* ikAnimation) {
  _ikAnimation = ikAnimation;
}

void IkAnimationTarget::OnAnimatorIK(int layerIndex) {
  if (IkAnimation* driver = _ikAnimation.get()) driver->OnAnimatorIK(layerIndex);
}
