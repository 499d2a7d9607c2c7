// The 32 by 32 pictures of the main window's four buttons, drawn in code so that the program
// carries no picture files.
#pragma once

class QIcon;

enum class TButtonPicture { New, Open, Save, Export };

QIcon ButtonPicture(TButtonPicture which);
