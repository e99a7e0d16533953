// The date, the clock and the zone name; see wall_clock.h.
#include "platform/wall_clock.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/files.h"

namespace kelmor {

namespace {

// "YYYY-MM-DD", a real date of the Gregorian calendar, with its weekday.
bool parse_iso_date(const char* text, CalendarDate& out) {
  int year = 0, month = 0, day = 0;
  for (int k = 0; k < 10; ++k) {
    const char c = text[k];
    if (k == 4 || k == 7) {
      if (c != '-') return false;
      continue;
    }
    if (c < '0' || c > '9') return false;
    int& part = k < 4 ? year : k < 7 ? month : day;
    part = part * 10 + (c - '0');
  }
  if (text[10] != '\0') return false;
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  const time_t at = ::timegm(&t);
  tm back{};
  ::gmtime_r(&at, &back);
  // timegm carries 31 April into May: only a date that comes back unchanged is one.
  if (back.tm_year != year - 1900 || back.tm_mon != month - 1 || back.tm_mday != day) return false;
  out = CalendarDate{back.tm_wday, day, month, year};
  return true;
}

// A name the zone database holds; a POSIX rule such as "CET-1CEST" is none.
bool usable_zone_name(const std::string& name) {
  return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos &&
         file_is_regular(("/usr/share/zoneinfo/" + name).c_str());
}

}  // namespace

CalendarDate local_date_now() {
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  CalendarDate d;
  d.weekday = local.tm_wday;
  d.day = local.tm_mday;
  d.month = local.tm_mon + 1;
  d.year = local.tm_year + 1900;
  return d;
}

CalendarDate arc_today() {
  CalendarDate pinned;
  if (const char* text = std::getenv("KELMOR_TODAY"); text && parse_iso_date(text, pinned)) return pinned;
  return local_date_now();
}

UtcTime utc_now() {
  const time_t now = ::time(nullptr);
  tm t{};
  ::gmtime_r(&now, &t);
  return UtcTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec > 59 ? 59 : t.tm_sec};
}

std::string local_time_zone_name() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    return usable_zone_name(name) ? name : "";
  }
  std::string text;
  if (file_read_whole("/etc/timezone", text, 256) == kFileOk) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (usable_zone_name(text)) return text;
  }
  char target[512];
  const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
  if (n > 0) {
    const std::string link(target, static_cast<size_t>(n));
    const size_t at = link.find("zoneinfo/");
    if (at != std::string::npos && usable_zone_name(link.substr(at + 9))) return link.substr(at + 9);
  }
  return "";
}

}  // namespace kelmor
