#pragma once
#include <QString>
// The two stories the program holds itself.
QString CarStoryText();        // the children's story; its first line is the title on the first row
QString ChristmasStoryText();  // the Christmas poem
