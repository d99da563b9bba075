// The GTK views of the script forms and the colour and file dialogs
// (gtk_script_forms.cpp), for the desktop's dialogs (gtk_dialogs.cpp).
// GTK is started before they are called.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace kiv::platform {

class TWindow;
class TTextInputDlg;
class TTextInputDialogForm;
class TKivMemoDialogForm;
class TFontFormModel;
struct TFileDialogRequest;

void GtkShowTextInputDlg(TTextInputDlg& form, const TWindow* owner);
void GtkShowTextInputDialogForm(TTextInputDialogForm& form, const TWindow* owner);
void GtkShowMemoForm(TKivMemoDialogForm& form, const TWindow* owner);
void GtkShowFontForm(TFontFormModel& form, const TWindow* owner);
bool GtkChooseColour(uint32_t& colour, const std::string& title, const TWindow* owner);
std::optional<std::string> GtkChooseFile(const TFileDialogRequest& request, const TWindow* owner);

// Keeps a GTK window (GtkWidget*) above the owner and centres it there.
void PlaceDialogOver(void* gtkWindow, const TWindow* owner);

}  // namespace kiv::platform
