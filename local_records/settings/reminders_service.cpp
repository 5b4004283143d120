/*
 * Decides whether a recalibration or a fresh reagent is due, by comparing the age of a stored date
 * with the interval chosen on the reminders page. Both checks start with BeginCheck, return a
 * failed load's code unchanged, and otherwise return 1 with a message when something is due or 0
 * when nothing is. UpdateRgnt stores the current time as the renewal date that the reagent check
 * later measures from.
 */
#include "local_records/settings/reminders_service.h"

#include "local_records/records/method_service.h"
#include "shared_types/util/toc_gen_util.h"

#include <cmath>

namespace {

constexpr UINT kCalibrationOutdated = 130; // "... for the method '%s' analysis mode = '%s'\r\n"
constexpr UINT kReagentOutdated = 131;     // "Reagent is outdated"
// The mode texts have consecutive ids from here on: mode 0 is text 138 and mode 21, the last one,
// is text 159.
constexpr UINT kFirstAnalysisModeText = 138;
constexpr int kLastAnalysisModeWithText = 21;

constexpr double kSecondsPerDay = 24.0 * 60 * 60;

// The interval of a check frequency in days; nothing for an unknown one.
std::optional<LONG> IntervalDays(ReminderFrequency frequency) {
    switch (frequency) {
    case REMIND_EVERY_DAY:
        return 1;
    case REMIND_EVERY_WEEK:
        return 7;
    case REMIND_EVERY_2_WEEKS:
        return 14;
    case REMIND_EVERY_MONTH:
        return 30;
    }
    return std::nullopt;
}

CString AnalysisModeText(AnalysisMode mode) {
    const int value = static_cast<int>(mode);
    if (value < 0 || value > kLastAnalysisModeWithText) {
        // A mode outside the range gives an empty text, so the method's reminder still appears,
        // with nothing between the mode's quotes.
        return CString();
    }
    return TOCGenUtil::LoadStringW(kFirstAnalysisModeText + static_cast<UINT>(value));
}

// The date of a method's last calibration summary in list order, if it has one.
std::optional<COleDateTime> LastCalibrationDate(const TOCMethodStruct& method) {
    // The empty test must come first, since GetTail needs an element. The element is a pointer and
    // can itself be null, which counts as no calibration.
    if (method.lstCalibSummary.IsEmpty() || method.lstCalibSummary.GetTail() == nullptr) {
        return std::nullopt;
    }
    return method.lstCalibSummary.GetTail()->oleDtsCalib;
}

} // namespace

namespace reminders {

std::optional<LONG> AgeInDays(const COleDateTime& now, const COleDateTime& date) {
    if (now.GetStatus() != COleDateTime::valid || date.GetStatus() != COleDateTime::valid) {
        return std::nullopt;
    }
    const double days = (now - date).GetTotalDays();
    const double halfSecond = 0.5 / kSecondsPerDay;
    // Date-times are fractions of a day in floating point, so a span of exactly 7 days may come
    // out slightly below 7 and would be cut to 6. Half a second, about 0.0000058 day, is added
    // away from zero first: 6 days 23:59:59.6 gives 7, while 6 days 23:59:59 still gives 6.
    return static_cast<LONG>(std::trunc(days + (days < 0 ? -halfSecond : halfSecond)));
}

bool IsOverdue(ReminderFrequency frequency, const COleDateTime& now, const COleDateTime& date) {
    const std::optional<LONG> interval = IntervalDays(frequency);
    const std::optional<LONG> age = AgeInDays(now, date);
    // An age equal to the interval is already overdue: a weekly check is due at 7 days, not at 6.
    // A future date gives 0 or less, below the shortest interval of 1.
    return interval && age && *age >= *interval;
}

} // namespace reminders

namespace {

// The start of both checks: empties the messages, takes now (before the page
// is read) and loads the page.
int BeginCheck(CCnfgRemindersService& service, LPCTSTR user, CString& messages, COleDateTime& now,
               CTOCCnfgReminders& settings) {
    // The callers add to or replace this text, so a reminder from an earlier call must not remain
    // in it.
    messages.Empty();
    now = COleDateTime::GetCurrentTime();
    return service.GetCnfgReminders(user, &settings, messages);
}

} // namespace

int CCnfgRemindersService::CheckIfCalibOutdated(LPCTSTR user, CString& messages) {
    COleDateTime now;
    CTOCCnfgReminders settings;
    const int loaded = BeginCheck(*this, user, messages, now, settings);
    if (loaded != record_result::kSuccess) {
        return loaded;
    }
    if (!settings.bRecalibrationReminder) {
        return 0;
    }
    CMethodService* methods = CMethodService::GetInstance();
    // Without the method service there is nothing to check, which counts as nothing due and not as
    // an error.
    if (methods == nullptr) {
        return 0;
    }
    CArray<CString> names;
    const int listed = methods->FindAllMethodKey(names, messages);
    if (listed != record_result::kSuccess) {
        return listed;
    }
    int result = 0;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        TOCMethodStruct method;
        // Takes the load error of a single method, which keeps it out of the reminders collected
        // in messages.
        CString ignored;
        // A method that cannot be loaded is left out of the check.
        if (methods->FindMethodByName(names[i].GetString(), &method, ignored) != record_result::kSuccess) {
            continue;
        }
        const std::optional<COleDateTime> calibrated = LastCalibrationDate(method);
        // A method without a calibration gets no reminder; only an existing date can become too
        // old.
        if (!calibrated || !reminders::IsOverdue(settings.recalibrationFrequency, now, *calibrated)) {
            continue;
        }
        // The table's text (which ends the line) is the format; the method's name is only an argument.
        messages.AppendFormat(TOCGenUtil::LoadStringW(kCalibrationOutdated).GetString(), method.strName,
                              AnalysisModeText(method.amActive));
        // One overdue method is enough for 1, but the loop goes on so that messages gets a line
        // for each of them.
        result = 1;
    }
    return result;
}

int CCnfgRemindersService::CheckIfRgntOutdated(LPCTSTR user, CString& messages) {
    COleDateTime now;
    CTOCCnfgReminders settings;
    const int loaded = BeginCheck(*this, user, messages, now, settings);
    if (loaded != record_result::kSuccess) {
        return loaded;
    }
    // The switch is tested first, so the date does not matter while the reminder is off. An
    // invalid renewal date is never overdue and gives no reminder.
    if (!settings.bFreshReagentReminder ||
        !reminders::IsOverdue(settings.reagentFrequency, now, settings.oleLastReagentRenewal)) {
        return 0;
    }
    messages = TOCGenUtil::LoadStringW(kReagentOutdated);
    return 1;
}

int CCnfgRemindersService::UpdateRgnt(LPCTSTR user, CString& error) {
    return UpdateLastRgntDate(COleDateTime::GetCurrentTime(), user, error);
}

int CCnfgRemindersService::UpdateLastRgntDate(COleDateTime date, LPCTSTR user, CString& error) {
    CTOCCnfgReminders settings;
    const int loaded = GetCnfgReminders(user, &settings, error);
    if (loaded != record_result::kSuccess) {
        return loaded;
    }
    // Only the date changes in the page just loaded, and the whole page is written back, so the
    // other settings keep their values. This is why a failed load returns before the write: it
    // would store a page that was never filled.
    settings.oleLastReagentRenewal = date;
    return UpdateCnfgReminders(user, &settings, error);
}
