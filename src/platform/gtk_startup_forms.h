// The GTK views of the forms shown before the game (gtk_startup_forms.cpp),
// for the desktop's dialogs (gtk_dialogs.cpp). GTK is started before they
// are called.
#pragma once

namespace kiv::platform {

class TWindow;
class TPadFormModel;
class TStartupFormModel;

void GtkShowPadForm(TPadFormModel& form, const TWindow* owner);
void GtkShowStartupForm(TStartupFormModel& form, const TWindow* owner);

}  // namespace kiv::platform
