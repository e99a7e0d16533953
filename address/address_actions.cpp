// The real address actions; see address_actions.h.
#include "address/address_actions.h"

#include "address/address_find.h"
#include "address/address_print.h"

namespace kelmor {

const AddressActions kAddressActions = {find_address, find_next_address, address_print_menu};

}  // namespace kelmor
