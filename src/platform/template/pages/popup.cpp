/*
 * Opens and closes a pop-up through its object's active flag; an inactive parent also makes it
 * count as closed.
 */
#include "platform/template/pages/popup.h"

#include "platform/engine/scene_object.h"

namespace tmpl {

void Popup::Show() { GetSceneObject().SetActive(true); }

void Popup::Hide() { GetSceneObject().SetActive(false); }

bool Popup::IsOpened() const { return GetSceneObject().ActiveInHierarchy(); }

}  // namespace tmpl
