// Switching the shared archive settings to the address file and back. The event file
// and the address file share one ClientArray, so each switch forces a re-list.
#pragma once

namespace kelmor {

void enter_address_book();  // saves ArchiveName; "CADDRESS.ADB", BodySize 620
void leave_address_book();  // BodySize 1848, the saved ArchiveName back

}  // namespace kelmor
