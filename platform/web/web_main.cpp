// firstlight in a browser page: the demo on the web host. The page starts main once its sound node
// is ready (after the first click or key, or at once with ?autostart or ?capture).
#include "control/demo.h"
#include "platform/host.h"
#include "platform/pc/machine.h"
#include "platform/web/page.h"
#include "platform/web/web_host.h"

int main() {
    fl::web::WebHost host(fl::web::page::mode());
    fl::platform::set_host(&host);
    fl::pc::reset_machine();
    int status = 0;
    try {
        fl::run_demo();
    } catch (const fl::platform::ExitRequest& exit) {
        status = exit.status;
    }
    host.finish(status);
    return status;
}
