#pragma once

union SDL_Event;

namespace platform {

// Queues the input that an SDL event carries (touches, mouse, keys, focus loss) as input events, with
// positions in screen pixels (origin bottom left) through the window's content mapping. Mouse events that
// SDL makes up from touches are dropped: the touches themselves are the pointers.
void QueueSdlInputEvent(const SDL_Event& event);

}  // namespace platform
