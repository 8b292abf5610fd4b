// The network of handsets as a line: a submitted message is sent within the Send (see
// transport.cpp), so there is nothing left to do after it.
#include "handset/line.h"

#include <mutex>

namespace handset::line {
namespace {

class NetworkLine final : public Line {
  public:
    bool QueuesInOutbox() const override { return false; }
    void Submitted() override {}
};

std::mutex installedMutex;
std::shared_ptr<Line> installed;

} // namespace

std::shared_ptr<Line> Current() {
    static const std::shared_ptr<Line> network = std::make_shared<NetworkLine>();
    std::lock_guard guard(installedMutex);
    return installed ? installed : network;
}

void Install(std::shared_ptr<Line> line) {
    std::lock_guard guard(installedMutex);
    installed = std::move(line);
}

} // namespace handset::line
