#pragma once

#include "platform/application.h"

// The application object as the subsystems reach it: its running version and quitting. It is the
// object that App() returns; the subsystems see it as the platform's Application, since the class
// App sits above them and knows them all.
[[nodiscard]] inline Application& AppObject() {
    return *Application::instance();
}
