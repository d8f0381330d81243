/*
 * Stops the navigation mover on entry and does nothing more.
 */
#include "gameplay/waiting_state.h"

#include "platform/template/characters/navigation_mover.h"

WaitingState::WaitingState(tmpl::HelperBehavior& target) : HelperState(target) {}

void WaitingState::OnStart() { navigationMover.Stop(); }
