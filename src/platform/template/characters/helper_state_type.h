#pragma once
// The keys of the helper state machine. A task's kind chooses the key the machine enters.

namespace tmpl {

enum class HelperStateType : int {
    WaitingForTask = 0,
    Idle = 1,
    Gathering = 2,
    Storing = 3,
    Building = 4,
    ConverterStoring = 5,
    Fishing = 6,
};

}  // namespace tmpl
