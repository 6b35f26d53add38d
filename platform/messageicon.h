#pragma once

#include "dialogs.h"

#include <QMessageBox>

// The icon that Qt's message box shows for a message box's or a message dialog's icon.
[[nodiscard]] QMessageBox::Icon QtIcon(MsgIcon icon);
