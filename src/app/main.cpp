#include <malloc.h>

#include "components/application.h"
#include "gorid/gorid.h"

int main(int argc, char* argv[]) {
    // Blocks of a mebibyte and more (the texts of long pastes) are mapped each on its own and
    // given back to the system when freed. By default the C library moves such blocks into the
    // heap once the first is freed, and what the replaced texts of repeated pastes leave there
    // stays resident.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    components::Application application(argc, argv);
    application.initialize(
        QStringLiteral("org.poezdka.Calculator"),
        components::Application::pngIcon({QStringLiteral(":/icons/poezdka-32.png")}));
    application.setTitle(QStringLiteral("Поездка в город"));
    application.createForm(gorid::Form1);
    return application.run();
}
