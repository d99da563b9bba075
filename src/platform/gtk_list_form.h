// The GTK view of the list form (list_form.h), for the desktop's dialogs
// (gtk_dialogs.cpp). GTK is started before it is called.
#pragma once

namespace kiv::platform {

class TWindow;
class TListFormModel;

void GtkShowListForm(TListFormModel& form, const TWindow* owner);

}  // namespace kiv::platform
