// Defaults of the address hooks; see address_hooks.h.
#include "address/address_hooks.h"

#include <cstring>

#include "ui/input.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

void show_notice() {
  const Attribute normal = static_cast<Attribute>(g_display.normal);
  put_centred(normal, 13, 40, kAddressHookNotice);
  delay(200);
  put_centred_field(normal, 13, 40, static_cast<int>(std::strlen(kAddressHookNotice)), "");
}

// One function fills all three slots, so no default is null. The table is a compile-time constant,
// so g_address_hooks is set before any code runs, and an install function's hook is not
// overwritten by later start-up initialisation.
constexpr AddressHooks kDefaultHooks = {show_notice, show_notice, show_notice};

}  // namespace

const char kAddressHookNotice[] = " ** Not available in this version ** ";

AddressHooks g_address_hooks = kDefaultHooks;

void reset_address_hooks() { g_address_hooks = kDefaultHooks; }

}  // namespace kelmor
