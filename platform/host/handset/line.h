// The line a device's messages travel on: the network of handsets on this machine (the
// default), or a phone or modem the device is bound to. The store hands a submitted
// message to the device's line; what arrives on the line comes into the Inbox.
#pragma once

#include <memory>

namespace handset::line {

class Line {
  public:
    virtual ~Line() = default;
    // Whether a submitted message waits in Outbox until the line has sent it (a phone),
    // rather than being sent within the Send (the network).
    virtual bool QueuesInOutbox() const = 0;
    // Told after the store committed a submitted message.
    virtual void Submitted() = 0;
};

// The line of this process's device: the one installed, else the network of handsets.
std::shared_ptr<Line> Current();
// Makes `line` the device's line for the rest of the run (null: the network again).
void Install(std::shared_ptr<Line> line);

} // namespace handset::line
