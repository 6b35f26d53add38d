#include "app.h"

#include "player/gui.h"
#include "libraryfolder.h"

App::App() = default;

void App::Event_Open()
{
    FolderItem folder = LibraryFolder();
    if (!folder.Exists()) {
        folder.CreateAsFolder();
    }
    GUI().Show();
}

class App& App()
{
    return *static_cast<class App*>(Application::instance());
}
