// The iCalendar reader; see ical_import.h. libical parses and expands; this file decides
// what KELMOR can hold. Occurrences are taken in the event's own zone (so a rule steps
// on its own wall clock) and moved to the local zone by the offset of the first one,
// which is what "keeps the local time of its first occurrence" means for the days too.
#include "exchange/ical_import.h"

#include <libical/ical.h>

#include <algorithm>
#include <map>
#include <memory>

#include "exchange/content_hash.h"
#include "exchange/event_rules.h"
#include "exchange/event_time.h"
#include "exchange/kelmor_properties.h"
#include "exchange/text_values.h"

namespace kelmor {

namespace {

// More distinct days than the shown range holds means several a day.
constexpr size_t kOccurrenceLimit = 40000;

// The refusal reasons, exactly.
constexpr const char kNoStart[] = "no DTSTART";
constexpr const char kBefore1980[] = "starts before 1980";
constexpr const char kAfter2066[] = "starts after 2066";
constexpr const char kNoOccurrence[] = "no occurrence between 1980 and 2066";
constexpr const char kExdate[] = "EXDATE not representable";
constexpr const char kExrule[] = "EXRULE not representable";
constexpr const char kTooManyDates[] = "more than 5 dates without a matching rule";
constexpr const char kSeveralADay[] = "more than one occurrence a day";
constexpr const char kOverride[] = "a changed single occurrence (RECURRENCE-ID) not representable";
constexpr const char kTwice[] = "the UID comes twice";
constexpr const char kTextTooLong[] =
    "text does not fit in 14 lines of 77 characters and a note of 72";

struct ComponentFree {
  // Only the root of the parsed tree is owned this way. The other icalcomponent pointers in the
  // import are borrowed from that tree, so the root has to outlive the groups made from it.
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// Gregorian day count on DayNumber's scale (1 = 1 January 1900) for any year, so that
// days before 1900 or after 2077 still compare and subtract.
long day_index(int year, int month, int day) {
  // The year is counted from March, which puts the leap day at its end. For 1 January 1980: y =
  // 1979, era = 4, yoe = 379, doy = 306, doe = 138732, and 4 * 146097 + 138732 - 693900 = 29220,
  // the same as kFirstShownDay.
  const int y = month <= 2 ? year - 1 : year;
  // Division in C++ rounds towards zero; taking off 399 first makes it round down for negative
  // years.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 693900;  // 1 January 1900 gives 1
}
long day_index(const icaltimetype& t) { return day_index(t.year, t.month, t.day); }

// A date counts as second 0, so whole-day occurrences compare by their day alone.
int seconds_of_day(const icaltimetype& t) { return t.is_date ? 0 : t.hour * 3600 + t.minute * 60 + t.second; }

// Gives the value of the first X- property with exactly this name, and an empty string when there
// is none, which the callers treat as absent.
std::string x_property(icalcomponent* c, std::string_view name) {
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
    const char* n = icalproperty_get_x_name(p);
    const char* v = icalproperty_get_x(p);
    if (n && v && name == n) return v;
  }
  return "";
}

bool has_property(icalcomponent* c, icalproperty_kind kind) {
  return icalcomponent_get_first_property(c, kind) != nullptr;
}

std::string text_of(const char* s) { return s ? s : ""; }

// The component's text without its DTSTAMP, which every export renews: what stands for
// an item that came without a UID.
std::string content_for_hash(icalcomponent* c) {
  // The _r form hands over a buffer that the caller must free, so the lines are copied out before
  // it is released.
  char* text = icalcomponent_as_ical_string_r(c);
  std::string out;
  for (const std::string& line : split_lines(text_of(text)))
    if (line.rfind("DTSTAMP", 0) != 0) out += line + "\n";
  icalmemory_free_buffer(text);
  return out;
}

// --- Time.

struct Instant {
  long day;     // day_index in the event's own zone
  int seconds;  // of the day
  // Day first, then time: sorting by this puts occurrences of one day side by side, on which the
  // duplicate removal and the several-a-day check both rest.
  friend bool operator<(const Instant& a, const Instant& b) {
    return a.day != b.day ? a.day < b.day : a.seconds < b.seconds;
  }
  friend bool operator==(const Instant&, const Instant&) = default;
};

Instant instant_of(const icaltimetype& t) { return {day_index(t), seconds_of_day(t)}; }

struct EventTimes {
  // The fields are filled in stages: read_start sets start, zone and all_day, collect_instants may
  // set open_ended, and local_days gives the rest. Whichever stage returns false has left its
  // reason in refusal.
  icaltimetype start{};
  const icaltimezone* zone = nullptr;  // nullptr: floating or a date
  bool all_day = false;
  int minutes = kNoTimeOfDay;          // local, of the first occurrence
  std::vector<DayNumber> days;         // local, distinct, ascending, in the shown range
  bool open_ended = false;
  bool moves_with_dst = false;
  std::string refusal;
};

// A time of another property brought to the zone of DTSTART.
icaltimetype in_start_zone(icaltimetype t, const EventTimes& e) {
  // Dates and floating events have no zone to move between. A time that carries no zone of its own
  // is read as being in the zone of DTSTART.
  if (t.is_date || !e.zone) return t;
  if (t.zone && t.zone != e.zone) return icaltime_convert_to_zone(t, const_cast<icaltimezone*>(e.zone));
  t.zone = e.zone;
  return t;
}

icaltimetype to_local(icaltimetype t, const EventTimes& e, icaltimezone* local) {
  // A floating time is a reading of the local clock already, so it passes through unchanged.
  if (t.is_date || !e.zone) return t;
  t.zone = e.zone;
  return icaltime_convert_to_zone(t, local);
}

bool read_start(icalcomponent* c, EventTimes& e) {
  icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
  if (!p) {
    e.refusal = kNoStart;
    return false;
  }
  e.start = icalcomponent_get_dtstart(c);
  if (icaltime_is_null_time(e.start)) {
    e.refusal = kNoStart;
    return false;
  }
  e.all_day = e.start.is_date;
  // With no zone here, all later conversions leave the event as it is.
  e.zone = e.start.is_date ? nullptr : e.start.zone;
  // This is for a TZID that libical has not turned into a zone itself. It is looked up first as a
  // built-in zone's id and then as a plain name such as Europe/Berlin. An unknown one is refused,
  // because reading the time as floating could put the event at another hour.
  if (icalparameter* tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER); tz && !e.all_day && !e.zone) {
    const char* tzid = icalparameter_get_tzid(tz);
    e.zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    if (!e.zone) e.zone = icaltimezone_get_builtin_timezone(tzid);
    if (!e.zone) {
      e.refusal = "unknown time zone " + text_of(tzid);
      return false;
    }
    // The zone goes into the start as well, since times made later are copies of it.
    e.start.zone = e.zone;
  }
  return true;
}

// Every occurrence in the event's own zone, up to a day past the shown range.
bool collect_instants(icalcomponent* c, EventTimes& e, std::vector<Instant>& out) {
  // One day more than can be shown, because the move to the local zone can bring an occurrence
  // back by a day: day 60997 in a zone ahead of the local one may still be 60996 here.
  const long beyond = kLastShownDay + 1;
  // The rule usually gives DTSTART as well; the copy goes when duplicates are removed below.
  out.push_back(instant_of(e.start));  // DTSTART always counts
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
    icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(p), e.start);
    if (!it) {
      e.refusal = "RRULE not understood";
      return false;
    }
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
      if (day_index(t) > beyond) {
        // A rule without an end would never give a null time, so passing the range is what ends
        // this loop. The flag lets the schedule run to the last shown day instead of stopping at
        // the last occurrence found.
        e.open_ended = true;
        break;
      }
      out.push_back(instant_of(t));
      // The shown range has 31777 days. A rule that steps by minutes or seconds would give far
      // more occurrences, and stopping here bounds the list; two on the same day are enough for
      // local_days to refuse it.
      if (out.size() > kOccurrenceLimit) break;
    }
    icalrecur_iterator_free(it);
  }
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype rd = icalproperty_get_rdate(p);
    // An RDATE value is either a time or a period; a period counts by its start.
    icaltimetype t = icaltime_is_null_time(rd.time) ? rd.period.start : rd.time;
    // A bare date added to a timed event happens at the event's usual time, so it takes the clock
    // of DTSTART before it is compared with other occurrences.
    if (t.is_date && !e.all_day) {
      t.is_date = 0;
      t.hour = e.start.hour;
      t.minute = e.start.minute;
      t.second = e.start.second;
    }
    out.push_back(instant_of(in_start_zone(t, e)));
  }
  // unique removes only neighbours, so the sort has to come first. The order also matters later:
  // local_days takes the front as the first occurrence.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
    // Exceptions come after all additions, so they can also take away DTSTART or an RDATE. A plain
    // date removes whatever falls on that day, while a time removes only the occurrence at exactly
    // that second.
    const icaltimetype x = icalproperty_get_exdate(p);
    const Instant gone = instant_of(in_start_zone(x, e));
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const Instant& i) { return x.is_date ? i.day == gone.day : i == gone; }),
              out.end());
  }
  return true;
}

// Days, local time and the daylight-saving note from the instants.
bool local_days(const std::vector<Instant>& instants, EventTimes& e, icaltimezone* local) {
  // Reached when EXDATE has removed all occurrences, DTSTART included.
  if (instants.empty()) {
    e.refusal = kNoOccurrence;
    return false;
  }
  for (size_t k = 1; k < instants.size(); ++k) {
    if (instants[k].day == instants[k - 1].day) {
      e.refusal = kSeveralADay;
      return false;
    }
  }
  // Back from a day index to a time: a step from DTSTART, whose date is known.
  auto as_time = [&](const Instant& i) {
    icaltimetype t = e.start;
    // Days and seconds are passed as differences from DTSTART, and icaltime_adjust carries them
    // over month and year ends. The seconds differ from 0 when an RDATE has another time of day.
    icaltime_adjust(&t, static_cast<int>(i.day - day_index(e.start)), 0, 0, i.seconds - seconds_of_day(e.start));
    return t;
  };
  long delta = 0;
  if (!e.all_day) {
    const icaltimetype first = as_time(instants.front());
    const icaltimetype first_local = to_local(first, e, local);
    // One shift for the whole event. If the first occurrence is 23:30 on day 40000 and local time
    // is an hour ahead, it becomes 00:30 on 40001 and delta is 1; the later days then move by 1 as
    // well, so a weekly rule keeps its step of seven.
    delta = day_index(first_local) - day_index(first);
    e.minutes = first_local.hour * 60 + first_local.minute;
    if (e.zone) {
      // Each later occurrence is converted on its own here, only to see whether its local time
      // differs from the first. One difference settles it, and days that cannot be shown are not
      // looked at.
      for (size_t k = 1; k < instants.size() && !e.moves_with_dst; ++k) {
        if (instants[k].day + delta > kLastShownDay) break;
        const icaltimetype l = to_local(as_time(instants[k]), e, local);
        e.moves_with_dst = l.hour * 60 + l.minute != e.minutes;
      }
    }
  }
  // The instants ascend, so the first alone decides whether the event starts inside the range.
  // Later days past the end are no reason to refuse; they are cut off below and mark the event as
  // open-ended.
  const long first_day = instants.front().day + delta;
  if (first_day < kFirstShownDay) {
    e.refusal = kBefore1980;
    return false;
  }
  if (first_day > kLastShownDay) {
    e.refusal = kAfter2066;
    return false;
  }
  for (const Instant& i : instants) {
    const long d = i.day + delta;
    if (d > kLastShownDay) {
      e.open_ended = true;
      break;
    }
    e.days.push_back(static_cast<DayNumber>(d));
  }
  return true;
}

// DTEND or DURATION past the first day.
bool spans_several_days(icalcomponent* c, const EventTimes& e, icaltimezone* local) {
  if (!has_property(c, ICAL_DTEND_PROPERTY) && !has_property(c, ICAL_DURATION_PROPERTY)) return false;
  // libical gives the end from DTEND, or from DTSTART plus DURATION when only that is there.
  icaltimetype end = icalcomponent_get_dtend(c);
  if (icaltime_is_null_time(end)) return false;
  // The end of a whole-day event is the day after its last: one on day 40000 alone ends on 40001,
  // a difference of 1, and is not long.
  if (e.all_day) return day_index(end) - day_index(e.start) > 1;
  // Both ends are compared in local time, since an event within one day of its own zone may pass
  // midnight here.
  end = to_local(in_start_zone(end, e), e, local);
  const icaltimetype start = to_local(e.start, e, local);
  long end_day = day_index(end);
  if (seconds_of_day(end) == 0) --end_day;  // ending at midnight ends the day before
  return end_day > day_index(start);
}

// --- Text.

struct EventText {
  std::vector<std::string> lines;
  std::string note;
};

// SUMMARY first, then DESCRIPTION (without the SUMMARY again when it starts with it),
// COMMENT as the note.
bool read_text(icalcomponent* c, EventText& out, ImportItemInfo& info, bool strict) {
  // The text is converted before it is measured, so that the widths count characters of the record
  // and not UTF-8 bytes. The count of replaced characters adds up over summary, description and
  // comment, and leads to a note, never to a refusal.
  int replaced = 0;
  auto convert = [&](const std::string& utf8) {
    Cp437Text t = utf8_to_record_text(utf8);
    replaced += t.replaced;
    return t.bytes;
  };
  auto stripped = [](std::string_view s) {
    s = trim_right(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
  };
  auto convert_lines = [&](const char* utf8) {
    std::vector<std::string> lines = split_lines(text_of(utf8));
    for (std::string& line : lines) line = convert(line);
    return lines;
  };
  const std::string summary = join_texts(convert_lines(icalcomponent_get_summary(c)), " ");
  std::vector<std::string> paragraphs;
  if (has_property(c, ICAL_DESCRIPTION_PROPERTY)) paragraphs = convert_lines(icalcomponent_get_description(c));
  if (!stripped(summary).empty()) {
    // The comparison ignores blanks at both ends. SUMMARY "Dentist" with DESCRIPTION "  Dentist",
    // "Bring card" keeps those two lines and the indentation; with "Bring card" alone, "Dentist"
    // is put above it.
    auto first = std::find_if(paragraphs.begin(), paragraphs.end(),
                              [&](const std::string& p) { return !stripped(p).empty(); });
    if (first == paragraphs.end() || stripped(*first) != stripped(summary))
      paragraphs.insert(paragraphs.begin(), std::string(stripped(summary)));
  }
  const FittedLines lines = fit_lines(paragraphs, kLineWidth, kLineCount);
  std::vector<std::string> note_lines;
  for (const std::string& line : convert_lines(icalcomponent_get_comment(c)))
    if (!stripped(line).empty()) note_lines.emplace_back(stripped(line));
  // The note is a single line, so the lines of COMMENT that are not blank are joined before they
  // are fitted.
  const std::string note = join_texts(note_lines, " ");
  const FittedLines note_fit = fit_lines({note}, kNoteWidth, 1);
  const bool cut = lines.cut || note_fit.cut;
  // Strict import refuses text that would have to be wrapped or cut. Otherwise the same conditions
  // only leave notes, and the import goes on with the fitted text.
  if (strict && (lines.wrapped || cut)) {
    info.refusal = kTextTooLong;
    return false;
  }
  if (lines.wrapped) info.note(kNoteWrapped);
  if (cut) info.note(kNoteCut);
  if (replaced > 0) info.note(replaced_characters_note(replaced));
  out.lines = lines.lines;
  out.note = note_fit.lines.empty() ? "" : note_fit.lines.front();
  return true;
}

// --- The KELMOR fields.

struct Fields {
  Schedule schedule;
  uint8_t frequency_char = 0;
  DayNumber date = 0;             // the record's date, from the start
  // Points into the KelmorRule that the caller parsed, so that rule has to live until make_event
  // has run.
  const uint16_t* raw_date = nullptr;  // or the exact fields of X-KELMOR-RULE
  uint8_t added = 1;
  std::string time_bytes;         // X-KELMOR-TIME when it agrees
  int minutes = kNoTimeOfDay;
};

ImportedEvent make_event(const EventRecord& templ, const Fields& f, const EventText& text, const ImportItemInfo& info) {
  ImportedEvent out;
  EventRecord& r = out.record;
  // The record starts as a copy of the template, so bytes that none of the setters below touches
  // keep the template's values.
  r = templ;
  out.schedule = f.schedule;
  set_event_frequency_char(r, f.frequency_char);
  // The account is known only from a UID of KELMOR's own form; with a foreign UID the template's
  // account stays.
  if (info.kelmor) set_event_account(r, info.kelmor_uid.account);
  if (!f.time_bytes.empty()) set_event_time_bytes(r, f.time_bytes);
  else set_event_time_of_day(r, f.minutes);
  if (f.raw_date) {
    // Four 16-bit values, low byte first, in the order in which the export collects them: day,
    // weekday, month, year. A value of 785 (0x0311) is stored as 0x11, 0x03.
    for (int k = 0; k < 4; ++k) {
      r.bytes[kDayOffset + 2 * k] = static_cast<uint8_t>(f.raw_date[k]);
      r.bytes[kDayOffset + 2 * k + 1] = static_cast<uint8_t>(f.raw_date[k] >> 8);
    }
  } else {
    set_event_date(r, f.date);
  }
  set_event_end(r, f.schedule.end_day);
  set_event_added_flag(r, f.added);
  // All lines are written, blank where the text has ended, so nothing of the template's text shows
  // through.
  for (size_t n = 0; n < kLineCount; ++n) set_event_line(r, n, n < text.lines.size() ? text.lines[n] : "");
  set_event_note(r, text.note);
  return out;
}

// The starting point for both ways of importing: what an event without KELMOR properties gets.
// apply_kelmor_rule and apply_kelmor_time then replace single fields, and the latter needs the
// minutes set here to compare with.
Fields derived_fields(const Schedule& s, int minutes) {
  Fields f;
  f.schedule = s;
  f.frequency_char = static_cast<uint8_t>(frequency_character(s.frequency));
  f.date = s.start_day;
  f.minutes = minutes;
  return f;
}

// X-KELMOR-TIME when it says the same time of day as DTSTART (or, for a whole-day
// event, when it is a time the form would not take).
void apply_kelmor_time(icalcomponent* c, Fields& f) {
  const std::string x = x_property(c, kTimeProperty);
  if (x.empty()) return;
  const Cp437Text bytes = utf8_to_record_text(x);
  // A replaced character or another length means that these are no longer the bytes of a record,
  // so the time from DTSTART is used.
  if (bytes.replaced || bytes.bytes.size() != 8) return;
  // Characters 0 to 4 are the time and 6 to 7 the clock; the blank at 5 is left out. "09:30 AM"
  // gives 570, so it is dropped when another program has moved the start to 10:00, which is 600,
  // and the record gets "10:00" and "HR".
  const int minutes = time_of_day(std::string_view(bytes.bytes).substr(0, 5), std::string_view(bytes.bytes).substr(6, 2));
  if (minutes == f.minutes) f.time_bytes = bytes.bytes;
}

void apply_kelmor_rule(const KelmorRule& x, Fields& f) {
  f.schedule = x.schedule;
  f.frequency_char = x.frequency_char;
  f.raw_date = x.date_fields;
  f.added = x.added;
}

// The RRULE and DTSTART that the export writes for `x`, and nothing else that moves
// days: then the days agree without expanding them.
bool written_by_export(icalcomponent* c, const EventTimes& e, const KelmorRule& x) {
  // The export writes floating times or dates and, outside Multi interval days, no RDATE. A zone
  // or one of these properties therefore means that the days have to be expanded.
  if (e.zone || has_property(c, ICAL_RDATE_PROPERTY) || has_property(c, ICAL_EXDATE_PROPERTY) ||
      has_property(c, ICAL_EXRULE_PROPERTY))
    return false;
  const IcalRecurrence rec = ical_recurrence(x.schedule);
  if (rec.dtstart == 0 || day_index(e.start) != rec.dtstart || x.schedule.frequency == kMultiInterval) return false;
  icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
  // A schedule that needs no rule agrees only with an event that has none.
  if (rec.rrule.empty()) return p == nullptr;
  if (!p || icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) return false;
  std::string until = format_day(rec.until);
  // The export gives UNTIL the clock time of DTSTART, so the expected text is built from the start
  // that was read.
  if (!e.all_day) {
    char hms[16];
    std::snprintf(hms, sizeof hms, "T%02d%02d%02d", e.start.hour, e.start.minute, e.start.second);
    until += hms;
  }
  // Both rules are parsed and written out again by libical, so a different order of the parts does
  // not count as a change.
  struct icalrecurrencetype want = icalrecurrencetype_from_string((rec.rrule + ";UNTIL=" + until).c_str());
  struct icalrecurrencetype have = icalproperty_get_rrule(p);
  char* a = icalrecurrencetype_as_string_r(&want);
  char* b = icalrecurrencetype_as_string_r(&have);
  const bool same = a && b && std::string_view(a) == b;
  icalmemory_free_buffer(a);
  icalmemory_free_buffer(b);
  return same;
}

// A weekly rule on several plain weekdays, every week or every other week.
bool weekly_on_several_days(icalcomponent* c) {
  icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
  // With a second RRULE the weekdays of the first would not describe all the days.
  if (!p || icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) return false;
  const struct icalrecurrencetype r = icalproperty_get_rrule(p);
  if (r.freq != ICAL_WEEKLY_RECURRENCE || (r.interval != 1 && r.interval != 2)) return false;
  int count = 0;
  // The array ends at ICAL_RECURRENCE_ARRAY_MAX. A position other than 0, as in 2MO, names one
  // certain weekday of a period and is not a plain weekday.
  for (int k = 0; k < ICAL_BY_DAY_SIZE && r.by_day[k] != ICAL_RECURRENCE_ARRAY_MAX; ++k, ++count)
    if (icalrecurrencetype_day_position(r.by_day[k]) != 0) return false;
  return count >= 2;
}

struct Context {
  // The template and options are references to the arguments of import_events, so a Context must
  // not outlive that call.
  const EventRecord& templ;
  const ImportOptions& options;
  icaltimezone* local;
};

void convert_event(icalcomponent* c, const Context& ctx, EventImportItem& item) {
  ImportItemInfo& info = item.info;
  // The occurrences are gathered without regard to EXRULE, so an event that has one must stop
  // before its days are used.
  if (has_property(c, ICAL_EXRULE_PROPERTY)) {
    info.refusal = kExrule;
    return;
  }
  EventTimes e;
  if (!read_start(c, e)) {
    info.refusal = e.refusal;
    return;
  }
  KelmorRule x;
  const bool has_x = parse_kelmor_rule(x_property(c, kRuleProperty), x);
  bool agrees = false;
  // The short way: when the rule is still as exported, nothing is expanded and e.days stays empty,
  // which is fine because only the branch without agreement reads it. The range check of
  // local_days is skipped too, so it is made here.
  if (has_x && written_by_export(c, e, x)) {
    const long first = day_index(e.start);
    if (first < kFirstShownDay) info.refusal = kBefore1980;
    else if (first > kLastShownDay) info.refusal = kAfter2066;
    if (info.refused()) return;
    // The event has no zone on this path, so the time of DTSTART is local already.
    e.minutes = e.all_day ? kNoTimeOfDay : e.start.hour * 60 + e.start.minute;
    agrees = true;
  } else {
    std::vector<Instant> instants;
    if (!collect_instants(c, e, instants) || !local_days(instants, e, ctx.local)) {
      info.refusal = e.refusal;
      return;
    }
    // The days decide, not the property. If another program has moved or removed one, the
    // comparison fails and the stored rule is left aside in favour of a schedule made from the new
    // days.
    agrees = has_x && kelmor_days_are(x.schedule, e.days, kFirstShownDay, kLastShownDay);
  }
  EventText text;
  if (!read_text(c, text, info, ctx.options.strict)) return;
  std::vector<Schedule> schedules;
  if (agrees) {
    // The order counts: the derived fields first, then the exact rule over them, then the time,
    // which is compared with the minutes already in place.
    Fields f = derived_fields(x.schedule, e.minutes);
    apply_kelmor_rule(x, f);
    apply_kelmor_time(c, f);
    item.events.push_back(make_event(ctx.templ, f, text, info));
  } else {
    Schedule s;
    if (schedule_for_days(e.days, e.open_ended, s)) {
      schedules.push_back(s);
    } else if (weekly_on_several_days(c)) {
      // No single schedule fits, so each weekday becomes an event of its own. Days 40000, 40002,
      // 40007 and 40009 split into 40000, 40007 (remainder 2) and 40002, 40009 (remainder 4).
      for (int weekday = 0; weekday < 7; ++weekday) {
        std::vector<DayNumber> part;
        for (DayNumber d : e.days)
          if (d % 7 == weekday) part.push_back(d);
        if (part.empty()) continue;
        // It is all or nothing: if one weekday fits no schedule, those already found are dropped
        // and the item is refused, so that it never comes in with part of its days.
        if (!schedule_for_days(part, e.open_ended, s)) {
          schedules.clear();
          break;
        }
        schedules.push_back(s);
      }
    }
    if (schedules.empty()) {
      info.refusal = has_property(c, ICAL_EXDATE_PROPERTY) ? kExdate : kTooManyDates;
      return;
    }
    // A phone may have moved the day; the exact time survives if it still agrees.
    for (const Schedule& one : schedules) {
      Fields f = derived_fields(one, e.minutes);
      apply_kelmor_time(c, f);
      item.events.push_back(make_event(ctx.templ, f, text, info));
    }
  }
  if (spans_several_days(c, e, ctx.local)) info.note(kNoteSeveralDays);
  if (e.moves_with_dst) info.note(kNoteDaylightSaving);
}

// The VEVENTs of a Multi interval event written one per day: each day goes back under
// the interval its slot names.
void convert_series(const std::vector<std::pair<int, icalcomponent*>>& members, const Context& ctx,
                    EventImportItem& item) {
  ImportItemInfo& info = item.info;
  icalcomponent* base = members.front().second;
  // Slot 0 supplies the text, the time of day and the KELMOR properties for the whole series. If
  // that day has been deleted, the first member in the file stands in.
  for (const auto& [slot, c] : members) {
    if (slot == 0) {
      base = c;
      break;
    }
  }
  std::map<int, DayNumber> slot_days;
  std::vector<DayNumber> days;
  EventTimes base_times;
  for (const auto& [slot, c] : members) {
    EventTimes e;
    if (!read_start(c, e)) {
      info.refusal = e.refusal;
      return;
    }
    // Only the start of each member is read, since each stands for a single day.
    const icaltimetype local = to_local(e.start, e, ctx.local);
    const long d = day_index(local);
    if (d < kFirstShownDay) info.refusal = kBefore1980;
    else if (d > kLastShownDay) info.refusal = kAfter2066;
    if (info.refused()) return;
    if (c == base) {
      base_times = e;
      base_times.minutes = e.all_day ? kNoTimeOfDay : local.hour * 60 + local.minute;
    }
    // If a slot comes twice, the first one keeps it, but both days enter the list that is compared
    // with the stored rule.
    if (!slot_days.count(slot)) slot_days[slot] = static_cast<DayNumber>(d);
    days.push_back(static_cast<DayNumber>(d));
  }
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  EventText text;
  if (!read_text(base, text, info, ctx.options.strict)) return;
  KelmorRule x;
  const bool has_x = parse_kelmor_rule(x_property(base, kRuleProperty), x);
  Fields f;
  // With no day moved or deleted, the stored rule is taken back exactly, intervals and end
  // included.
  if (has_x && kelmor_days_are(x.schedule, days, kFirstShownDay, kLastShownDay)) {
    f = derived_fields(x.schedule, base_times.minutes);
    apply_kelmor_rule(x, f);
  } else {
    Schedule s;
    const auto start = slot_days.find(0);
    // Intervals count from the start day, so without slot 0 they cannot be worked out.
    bool by_slot = start != slot_days.end();
    if (by_slot) {
      s.start_day = start->second;
      s.start_weekday = static_cast<uint8_t>(s.start_day % 7);
      s.frequency = kMultiInterval;
      // The stored end day is kept as long as it still covers the last day; otherwise the default
      // end takes its place, so that no day falls outside the schedule.
      s.end_day = has_x && x.schedule.end_day >= days.back() ? x.schedule.end_day : kDefaultEndDay;
      for (const auto& [slot, d] : slot_days) {
        if (slot == 0) continue;
        // An interval has to be positive. Start 40000 and slot 3 on 40010 give intervals[2] = 10,
        // but a day moved to the start or before it makes by_slot false for good.
        by_slot = by_slot && d > s.start_day;
        if (by_slot) s.intervals[slot - 1] = static_cast<uint16_t>(d - s.start_day);
      }
    }
    // The general search runs only when the slots could not be used. The list is finite, so it is
    // not open-ended.
    if (!by_slot && !schedule_for_days(days, false, s)) {
      info.refusal = kTooManyDates;
      return;
    }
    f = derived_fields(s, base_times.minutes);
  }
  apply_kelmor_time(base, f);
  item.events.push_back(make_event(ctx.templ, f, text, info));
}

// The items of a file: VEVENTs by UID (RECURRENCE-ID ones with their master), a series
// by its base, other components refused.
struct Group {
  std::string uid;
  std::vector<std::pair<int, icalcomponent*>> members;  // slot, component
  bool series = false;
  bool overrides = false;
  bool twice = false;
  std::string refusal;
};

// `groups` keeps the order of the file and `index` finds a group by its key. Both are shared by
// all calendars of the file, so a UID that appears in two of them falls into one group.
void group_components(icalcomponent* calendar, std::vector<Group>& groups, std::map<std::string, size_t>& index) {
  for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
    const icalcomponent_kind kind = icalcomponent_isa(c);
    if (kind == ICAL_VTIMEZONE_COMPONENT) continue;
    const std::string uid = text_of(icalcomponent_get_uid(c));
    if (kind != ICAL_VEVENT_COMPONENT) {
      // Tasks and journals are reported as refused items; other kinds of component are passed over
      // without one.
      if (kind != ICAL_VTODO_COMPONENT && kind != ICAL_VJOURNAL_COMPONENT) continue;
      Group g;
      g.uid = uid;
      g.members.push_back({0, c});
      g.refusal = std::string("not an event (") + icalcomponent_kind_to_string(kind) + ")";
      groups.push_back(std::move(g));
      continue;
    }
    std::string base;
    int slot = 0;
    const bool series = parse_kelmor_series(x_property(c, kSeriesProperty), base, slot);
    const bool changed_occurrence = has_property(c, ICAL_RECURRENCEID_PROPERTY);
    std::string key;
    // The prefixes keep the kinds apart, so a series does not mix with a plain event whose UID
    // equals its base. The group count makes each event without a UID a key of its own.
    if (series) key = "series:" + base;
    else if (!uid.empty()) key = "uid:" + uid;
    else key = "anonymous:" + std::to_string(groups.size());
    // emplace leaves an existing entry alone and returns it. The map holds positions and not
    // pointers, because the vector may move its groups when it grows.
    auto [at, added] = index.emplace(key, groups.size());
    if (added) {
      Group g;
      g.uid = series ? base : uid;
      g.series = series;
      groups.push_back(std::move(g));
    }
    Group& g = groups[at->second];
    // A changed occurrence marks its group but does not become a member, so it does not matter
    // whether it stands before or after its master. A group with nothing else stays empty.
    if (changed_occurrence) {
      g.overrides = true;
      continue;
    }
    // Several members are normal in a series; for other events a second one means that the UID is
    // repeated.
    if (!series && !g.members.empty()) g.twice = true;
    g.members.push_back({slot, c});
  }
}

}  // namespace

EventImport import_events(std::string_view text, const EventRecord& templ, const ImportOptions& options) {
  EventImport out;
  // Malformed input should end in a null result or an error property, not stop the program.
  icalerror_set_errors_are_fatal(0);
  std::string zone_name = options.time_zone;
  // A TZ value may begin with a colon, as in ":Europe/Berlin", which is not part of the zone's
  // name.
  if (!zone_name.empty() && zone_name.front() == ':') zone_name.erase(0, 1);
  icaltimezone* local = zone_name.empty() || zone_name == "UTC" ? icaltimezone_get_utc_timezone()
                                                                : icaltimezone_get_builtin_timezone(zone_name.c_str());
  if (!local) {
    out.error = "unknown time zone " + zone_name;
    return out;
  }
  // The parser needs text that ends in a zero byte, which a string_view does not promise.
  const std::string owned(text);
  ComponentPtr root(owned.find("BEGIN:VCALENDAR") == std::string::npos ? nullptr
                                                                         : icalparser_parse_string(owned.c_str()));
  if (!root) {
    out.error = "not an iCalendar file";
    return out;
  }
  std::vector<icalcomponent*> calendars;
  // With more than one component at the top level, libical wraps them in a root of its own, and
  // the calendars are then its children.
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    calendars.push_back(root.get());
  } else {
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
      calendars.push_back(c);
  }
  std::vector<Group> groups;
  std::map<std::string, size_t> index;
  for (icalcomponent* calendar : calendars) group_components(calendar, groups, index);
  const Context ctx{templ, options, local};
  for (Group& g : groups) {
    EventImportItem item;
    if (g.members.empty()) {
      // Only changed occurrences, without the event they change.
      item.info.uid = g.uid;
      item.info.refusal = kOverride;
      out.items.push_back(std::move(item));
      continue;
    }
    icalcomponent* first = g.members.front().second;
    // The member that stands for the group gives the label and, without a UID, the text to hash.
    // It is slot 0 when there is one, as in convert_series.
    for (const auto& [slot, c] : g.members) {
      if (slot == 0) {
        first = c;
        break;
      }
    }
    identify_item(item.info, g.uid, g.uid.empty() ? content_for_hash(first) : "");
    item.info.label = text_of(icalcomponent_get_summary(first));
    // What the grouping found comes before any conversion, so these items are refused without
    // their times or text being read.
    if (!g.refusal.empty()) item.info.refusal = g.refusal;
    else if (g.overrides) item.info.refusal = kOverride;
    else if (g.twice) item.info.refusal = kTwice;
    else if (g.series) convert_series(g.members, ctx, item);
    else convert_event(first, ctx, item);
    // A refused item carries no events, whatever the conversion had added before it stopped.
    if (item.info.refused()) item.events.clear();
    out.items.push_back(std::move(item));
  }
  return out;
}

}  // namespace kelmor
