// The thread that makes a streaming camera's frames at the set interval.
#pragma once

namespace fakecam {

class Device;

// With the device's `state` held and the queue just started: starts its producer thread.
void StartProducer(Device& device);

} // namespace fakecam
