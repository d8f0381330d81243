#pragma once
// The tasks on offer to helpers in this run, in the order they were published. Class-level.

#include <functional>
#include <memory>
#include <vector>

#include "platform/template/characters/helper_task.h"

namespace tmpl {

class HelperTaskBoard {
public:
    static HelperTaskBoard& Get();

    void Publish(std::shared_ptr<HelperTask> task);
    void Withdraw(const std::shared_ptr<HelperTask>& task);
    // The first available task that `accept` takes; empty when none.
    std::shared_ptr<HelperTask> FindAvailable(const std::function<bool(const HelperTask&)>& accept) const;
    const std::vector<std::shared_ptr<HelperTask>>& Tasks() const { return tasks_; }

private:
    std::vector<std::shared_ptr<HelperTask>> tasks_;
};

}  // namespace tmpl
