#include "app/convertisseur.h"
#include "toolkit/application.h"

int main(int argc, char** argv)
{
    toolkit::Application application(argc, argv, {":/kzrcalcul/icone-16.png", ":/kzrcalcul/icone-32.png"});
    TForm1 window;
    return application.run(window);
}
