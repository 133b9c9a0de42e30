// Prints the family of the font the window is drawn in, as Qt resolves it on this system, so
// that the package check can find the Debian package that ships it.
#include <QFontInfo>
#include <QTextStream>

#include "components/application.h"
#include "gorid/gorid.h"

int main(int argc, char* argv[]) {
    components::Application application(argc, argv);
    const gorid::TForm1 form;
    QTextStream(stdout) << QFontInfo(form.font()).family() << '\n';
    return 0;
}
