/*
 * Supplies the default page animations, which take no time and report their end at once.
 */
#include "platform/template/pages/page.h"

#include "platform/template/pages/page_controller.h"

namespace tmpl {

void Page::PlayShowAnimation() { PageController::OnPageOpened(*this); }

void Page::PlayHideAnimation() { PageController::OnPageClosed(*this); }

}  // namespace tmpl
