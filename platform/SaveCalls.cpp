#include "platform/SaveCalls.h"

#include <atomic>

#include <unistd.h>

namespace platform {
namespace {

const SaveSystemCalls kSystemCalls{::write, ::fsync, ::close, true};
std::atomic<const SaveSystemCalls*> current{&kSystemCalls};

}  // namespace

SaveSystemCalls SystemSaveCalls() { return kSystemCalls; }

const SaveSystemCalls& SaveCalls() { return *current.load(std::memory_order_acquire); }

ScopedSaveCalls::ScopedSaveCalls(const SaveSystemCalls& calls)
    : calls_(calls), previous_(current.exchange(&calls_, std::memory_order_acq_rel)) {}

ScopedSaveCalls::~ScopedSaveCalls() { current.store(previous_, std::memory_order_release); }

}  // namespace platform
