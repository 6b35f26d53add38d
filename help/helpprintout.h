#pragma once

// Prints the help window's current text, a footer with the page number and the moment of the
// command on every page, and closes the help window, also when the print dialog is cancelled.
void PrintHelpText();
