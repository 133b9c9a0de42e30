/*
 * Starts the calculator by naming and titling the application, creating its one form, and
 * returning the result of run() as exit code.
 */
#include "components/application.h"
#include "gorid/gorid.h"

int main(int argc, char* argv[]) {
    components::Application application(argc, argv);
    application.initialize(
        QStringLiteral("org.poezdka.Calculator"),
        components::Application::pngIcon({QStringLiteral(":/icons/poezdka-32.png")}));
    application.setTitle(QStringLiteral("Поездка в город"));
    application.createForm(gorid::Form1);
    return application.run();
}
