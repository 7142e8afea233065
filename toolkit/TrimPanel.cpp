/*
 * Builds the trim controls and keeps m_range, the two time groups and the trim bar in step.
 * build() or buildGroupRow() creates the groups through makeGroup(). After that, every call
 * converts between seconds from the preview, handle fractions of duration() and microseconds in
 * m_range. Edits from the fields and steppers all end in takeFields(), which rereads both groups
 * and holds them within the clip. m_edittingField, set by primeStepper(), is the one field that
 * both steppers write to.
 */
#include "toolkit/TrimPanel.h"

#include "controls/ImageView.h"
#include "controls/RDCutProgressView.h"
#include "controls/RDTextField.h"
#include "controls/TextLabel.h"
#include "media/RDMoviePlayer.h"
#include "platform/CMTime.h"
#include "platform/FontAlias.h"
#include "platform/Log.h"
#include "platform/PopUpButton.h"
#include "platform/Stepper.h"
#include "platform/TextField.h"
#include "platform/View.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "toolkit/PreviewHost.h"
#include "toolkit/TimeFieldRules.h"

#include <QFontMetricsF>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

// Every widget is parented to `panel` and pinned with MinYMargin. The returned group holds the
// four fields in order, and the new stepper lands in m_startStepper or m_stopStepper through the
// reference below.
TimeFieldGroup TrimPanel::makeGroup(platform::View *panel, double x, double y,
                                    platform::TextFieldDelegate *fieldDelegate,
                                    RDTextFieldDelegate *mouseDelegate, bool start, bool row)
{
    // The 151-point background spans both layouts. In the column, fields sit at x+4, x+41, x+78
    // and x+115, so the last ends at x+145. In the row, they sit at x, x+40, x+80 and x+120, so
    // the last ends at x+150.
    auto *back = new ImageView(platform::makeRect(x, y, 151, 26), panel);
    back->setImage(ResourceService::imageWithfileName(QStringLiteral("Resources/trim_textfield.png")));
    back->setAutoresizingMask(platform::View::MinYMargin);
    // The editor's column: fields of 30 x 20 every 37 points with colons at 13 pt. The one-row panel:
    // four fields of 30 and three colons of 10 fill the background, every text 11 pt, black, centred.
    const double step = row ? 40 : 37;
    const platform::Rect field0 =
        row ? platform::makeRect(x, y + 5, 30, 16) : platform::makeRect(x + 4, y + 3, 30, 20);
    const platform::Rect colon0 =
        row ? platform::makeRect(x + 30, y + 5, 10, 16) : platform::makeRect(x + 34, y + 3, 7, 20);
    const QFont font = platform::FontAlias::systemFont(row ? 11 : 13);
    platform::TextField *fields[4];
    for (int i = 0; i < 4; ++i) {
        auto *field = new RDTextField(field0.offsetBy(step * i, 0), panel);
        field->setStringValue(QStringLiteral("00"));
        if (row) {
            field->setFieldFont(font);
            field->setAlignment(Qt::AlignCenter);
        }
        // A clear field: the background image shows through, and so does a caption beneath its rim.
        QPalette clear = field->lineEdit()->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        field->lineEdit()->setPalette(clear);
        field->setTextColor(Qt::black);
        field->setBordered(false);
        field->setDelegate(fieldDelegate);
        field->setMouseDelegate(mouseDelegate);
        field->setEnabled(false);
        field->setAutoresizingMask(platform::View::MinYMargin);
        fields[i] = field;
        if (i < 3) {
            auto *colon = new TextLabel(colon0.offsetBy(step * i, 0), panel);
            colon->setText(QStringLiteral(":"));
            colon->setTextFont(font);
            if (row) {
                colon->setTextColor(Qt::black);
                colon->setAlignment(Qt::AlignHCenter);
            }
            colon->setAutoresizingMask(platform::View::MinYMargin);
        }
    }
    QPointer<platform::Stepper> &stepper = start ? m_startStepper : m_stopStepper;
    // In the column, the stepper stands 5 points right of the background, which ends at x+151. In
    // the row, the start stepper is at x+153. The stop stepper spans x−54 to x−34, 4 points left
    // of its caption at x−30; buildGroupRow() later shifts it by the caption's extra room.
    const double stepperX = !row ? x + 156 : start ? x + 153 : x - 54;
    stepper = new platform::Stepper(platform::makeRect(stepperX, y, 20, 26), panel);
    stepper->setAutoresizingMask(platform::View::MinYMargin);
    // Both steppers route to stepperTouched(), told by `start` which group they belong to.
    stepper->action = [this, start](platform::Stepper &s) { stepperTouched(&s, start); };
    return TimeFieldGroup(fields[0], fields[1], fields[2], fields[3]);
}

void TrimPanel::buildGroupRow(platform::View *panel, platform::TextFieldDelegate *fieldDelegate,
                              RDTextFieldDelegate *mouseDelegate, const QColor &captionBackground)
{
    const double W = panel->frame().width();
    const double H = panel->frame().height();
    const char *captions[2] = {VW_KEY("StartFieldLabelstringValue"), VW_KEY("stopFieldLabelstringValue")};
    const QFont font = platform::FontAlias::systemFont(11);
    for (int i = 0; i < 2; ++i) {
        const QString title = LanguageService::localizedStringForKey(captions[i]);
        // As wide as its text and the label's 2-point margins, so its colour marks the caption only. Its
        // text (its colon too) stands before the field's frame; only the empty right margin may lie over
        // the background's rim. A longer caption moves the start group right and the stop group's caption
        // and stepper left.
        constexpr double kMargin = 2;
        // Example: a caption whose text advances 40 points is 44 wide, so room is 44 − 30 − 2 =
        // 12. The start group then moves to x 47, and its caption spans 5 to 49, so only its
        // 2-point right margin lies past the background's left edge. A text of 20 points gives
        // room 0.
        const double width = std::ceil(QFontMetricsF(font).horizontalAdvance(title)) + 2 * kMargin;
        const double room = std::max(0.0, width - 30 - kMargin);
        const double x = i == 0 ? 35 + room : W - 155;
        // The 26-high group and the 16-high caption are both centred vertically in the panel's
        // height.
        TimeFieldGroup group = makeGroup(panel, x, (H - 26) / 2, fieldDelegate, mouseDelegate, i == 0, true);
        const double captionX = x - 30 - room;
        auto *caption = new TextLabel(platform::makeRect(captionX, (H - 16) / 2, width, 16), panel);
        caption->setText(title);
        caption->setTextFont(font);
        caption->setTextColor(Qt::black);
        if (captionBackground.isValid())
            caption->setBackgroundColor(captionBackground);
        caption->setAutoresizingMask(platform::View::MinYMargin);
        // The caption's right margin can reach under the first field. Stacking the caption beneath
        // that field keeps the transparent field on top, so it still takes clicks and shows its
        // digits over the caption colour.
        caption->stackUnder(group.fields()[0]);
        // The stop stepper moves left by the same room as its caption, so the 4-point gap between
        // them is kept.
        if (i == 1 && m_stopStepper)
            m_stopStepper->setFrameOrigin(
                platform::Point{m_stopStepper->frame().minX() - room, m_stopStepper->frame().minY()});
        (i == 0 ? m_startGroup : m_stopGroup) = group;
    }
}

void TrimPanel::build(platform::View *panel, platform::TextFieldDelegate *fieldDelegate,
                      RDTextFieldDelegate *mouseDelegate, Actions actions)
{
    // Every row's y is an offset from the panel's height at build time, so the panel should
    // already be at its final height.
    const double top = panel->frame().height();
    auto label = [panel](const platform::Rect &frame, const QString &text) {
        auto *l = new TextLabel(frame, panel);
        l->setText(text);
        l->setTextFont(platform::FontAlias::systemFont(13));
        l->setAutoresizingMask(platform::View::MinYMargin);
        return l;
    };
    label(platform::makeRect(10, top - 40, 80, 26),
          LanguageService::localizedStringForKey("StarttimeLabelstringValue"));
    m_startGroup = makeGroup(panel, 10, top - 70, fieldDelegate, mouseDelegate, true, false);
    label(platform::makeRect(10, top - 110, 80, 26),
          LanguageService::localizedStringForKey("EndtimeLabelstringValue"));
    m_stopGroup = makeGroup(panel, 10, top - 140, fieldDelegate, mouseDelegate, false, false);
    label(platform::makeRect(10, top - 175, 80, 20),
          LanguageService::localizedStringForKey("PreferenceLabelstringValue"));
    m_preferenceBtn = new platform::PopUpButton(platform::makeRect(10, top - 210, 215, 31), false, panel);
    m_preferenceBtn->setAutoresizingMask(platform::View::MinYMargin);
    m_preferenceBtn->addItemWithTitle(
        LanguageService::localizedStringForKey("KeeptheselectedsectionstringValue"));
    m_preferenceBtn->addItemWithTitle(
        LanguageService::localizedStringForKey("DeletetheselectedsectionstringValue"));
    // The items were added keep first, so index 0 is keep and 1 is delete; that index is what
    // `mode` receives.
    m_preferenceBtn->selectItemAtIndex(0);
    // Only a copy of the mode callback is captured, so a null callback leaves the pop-up inert.
    m_preferenceBtn->action = [mode = actions.mode](platform::PopUpButton &p) {
        if (mode)
            mode(p.indexOfSelectedItem());
    };
    // All four buttons share the row at top−255 and start disabled. Their spans are 10–50, 55–95,
    // 100–140 and 145–225, leaving 5-point gaps. The action runs on mouse-down, and a null action
    // is ignored.
    auto button = [panel, top](double x, double width, const QString &title, std::function<void()> act) {
        auto *b = new PNQButton(platform::makeRect(x, top - 255, width, 30), panel);
        b->setAutoresizingMask(platform::View::MinYMargin);
        b->setContentTitle(title);
        b->setContentColor(Qt::black);
        b->setBorderWidth(0);
        b->setBackGroundColor(QColor(90, 216, 238));
        b->setDisAblebackGroundColor(QColor(221, 221, 221));
        b->setCornerRadius(5);
        b->setSelected(false);
        b->setEnabled(false);
        b->mouseDownAction = [act = std::move(act)](PNQButton *) {
            if (act)
                act();
        };
        return b;
    };
    m_setStartTrimBtn = button(10, 40, QStringLiteral("【"), actions.setStart);
    m_setStopTrimBtn = button(55, 40, QStringLiteral("】"), actions.setStop);
    m_playTrimBtn = button(100, 40, QString(), actions.play);
    m_playTrimBtn->setBackGroundColor(QColor());
    // All the states' images, so that it reads as disabled until a clip is loaded.
    m_playTrimBtn->setStateImages(QStringLiteral("Cut/btnPlay"));
    // While selected, the play button shows the pause image.
    m_playTrimBtn->setSelectedImage(
        ResourceService::imageWithfileName(QStringLiteral("Cut/btnPause_Normal.png")));
    m_resetTrimBtn = button(145, 80, LanguageService::localizedStringForKey("ResetBtnTitle"), actions.reset);
}

double TrimPanel::duration() const
{
    // Zero without a preview, which is why every caller checks the duration before dividing by it.
    return m_preview ? m_preview->duration() : 0;
}

void TrimPanel::seek(double seconds) const
{
    if (m_preview)
        m_preview->seek(seconds);
}

void TrimPanel::showRange() const
{
    // The range is kept in microseconds, while the groups take seconds.
    m_startGroup.show(m_range.start / 1000000.0);
    m_stopGroup.show(m_range.stop / 1000000.0);
}

void TrimPanel::setEnabled(bool enabled)
{
    // Only the four buttons; the fields, steppers and pop-up keep their state.
    for (QWidget *w : std::initializer_list<QWidget *>{m_setStartTrimBtn.data(), m_setStopTrimBtn.data(),
                                                       m_playTrimBtn.data(), m_resetTrimBtn.data()})
        if (w)
            w->setEnabled(enabled);
}

void TrimPanel::changeStart(double t)
{
    const double d = duration();
    // The start as a fraction of the clip for the bar's lower handle, or 0 when there is no
    // duration.
    const float r = d > 0 ? float(t / d) : 0.0f;
    m_startGroup.show(t);
    if (!m_startGroup.isEmpty())
        platform::log("_startSecondsField:%@", m_startGroup.fields()[2]->stringValue());
    // The start is stored before the bar check, so without a bar the range still changes but the
    // stop is left alone.
    m_range.start = t * 1000000.0;
    if (!m_bar)
        return;
    // Example: with d = 100 s and a stop of 50 s, a start of 80 s exceeds the stop. The upper
    // handle goes to 1, the stop group shows 100, and the stop becomes 100,000,000. An unset stop
    // (0) is never moved.
    if (m_range.start > m_range.stop && m_range.stop != 0 && d > 0) {
        m_bar->setUpperValue(1.0f);
        m_bar->setLowerValue(r);
        m_stopGroup.show(d);
        m_range.stop = d * 1000000.0;
    } else {
        m_bar->setLowerValue(r);
    }
}

// The set buttons take the time of the picture on screen, as the readout shows it: the playhead may stand
// a little before the picture a seek showed, and the file must start and end where the preview stood.
void TrimPanel::setStartAtPlayhead()
{
    if (!m_preview || !m_preview->player())
        return;
    const double t = m_preview->pictureTime();
    const double d = duration();
    changeStart(t);
    if (m_bar)
        m_bar->setProgress(d > 0 ? float(std::clamp(t / d, 0.0, 1.0)) : 0.0f);
}

bool TrimPanel::setStopAtPlayhead()
{
    if (!m_preview || !m_preview->player())
        return false;
    const double t = m_preview->pictureTime();
    const double d = duration();
    // Example: a start of 30 s with the picture at 20 s gives 30 > 20. The start drops to 0 and
    // the stop becomes 20 s, and the caller learns this from the return value.
    const bool zeroStart = m_range.start / 1000000.0 > t;
    if (zeroStart) {
        m_range.start = 0;
        if (m_bar)
            m_bar->setLowerValue(0);
        m_startGroup.showZero();
    }
    if (m_bar)
        m_bar->setUpperValue(d > 0 ? float(t / d) : 0.0f);
    m_stopGroup.show(t);
    m_range.stop = t * 1000000.0;
    return zeroStart;
}

void TrimPanel::reset()
{
    m_startGroup.showZero();
    m_stopGroup.show(duration());
    if (m_preview && m_preview->player())
        m_preview->player()->seekTime(platform::kCMTimeZero);
    if (m_bar) {
        m_bar->setUpperValue(1.0f);
        m_bar->setLowerValue(0.0f);
    }
}

void TrimPanel::showEmpty()
{
    if (m_bar) {
        m_bar->setProgress(0);
        m_bar->setUpperValue(1);
        m_bar->setLowerValue(0);
    }
    m_startGroup.showZero();
    m_stopGroup.showZero();
}

void TrimPanel::setDeleteMode(bool deleteSection)
{
    if (!m_bar)
        return;
    // The handles are read before the mode change and written back after it, so they stay where
    // they were whatever the mode change does to them.
    const float lower = m_bar->lowerValue();
    const float upper = m_bar->upperValue();
    m_bar->setIsFanxuan(deleteSection);
    m_bar->setUpperValue(upper);
    m_bar->setLowerValue(lower);
    if (deleteSection) {
        m_bar->setProgress(0);
        if (m_preview && m_preview->player())
            m_preview->player()->seekTime(platform::kCMTimeZero);
    } else {
        // In keep mode the player follows the lower handle: a lower value of 0.25 of an 80-second
        // clip seeks to 20 s. Without a duration it seeks to 0.
        m_bar->setProgress(lower);
        seek(double(lower) * duration());
    }
}

void TrimPanel::handlesMoved(float lower, float upper, int64_t handleType)
{
    const double D = duration();
    // Without a duration the handles say nothing about times: the stored range stays.
    if (!(D > 0))
        return;
    // Example: lower 0.1 and upper 0.6 of a 50-second clip give a range of 5,000,000 to
    // 30,000,000. Handle 2 then seeks to 30 s, and the stop group shows it. Any other handle type
    // updates only the range.
    const double start = double(lower) * D;
    const double stop = double(upper) * D;
    m_range.start = start * 1000000.0;
    m_range.stop = stop * 1000000.0;
    if (handleType == 2) {
        seek(stop);
        m_stopGroup.show(stop);
    } else if (handleType == 1) {
        seek(start);
        m_startGroup.show(start);
    }
}

bool TrimPanel::fieldShouldEndEditing(platform::TextField *field,
                                      const std::function<void(const char *)> &refuse)
{
    // Fields outside both groups are accepted untouched, since they are not the panel's to check.
    const bool start = m_startGroup.contains(field);
    if (!start && !m_stopGroup.contains(field))
        return true;
    const double D = duration();
    const double S = m_startGroup.seconds();
    const double E = m_stopGroup.seconds();
    // The rule judges the whole times of both groups in seconds. Only the stop rule also needs the
    // clip's duration.
    const TimeFieldRules::Verdict v =
        start ? TimeFieldRules::trimStart(S, E) : TimeFieldRules::trimStop(S, E, D);
    if (!v.accepted) {
        // A refusal without an alert key still returns false, but silently.
        if (v.alertKey && refuse)
            refuse(v.alertKey);
        return false;
    }
    // An accepted edit resyncs no stepper, so nullptr is passed.
    takeFields(nullptr);
    return true;
}

void TrimPanel::primeStepper(platform::TextField *field)
{
    const bool start = m_startGroup.contains(field);
    // A field that belongs to neither group leaves the remembered field and the steppers as they
    // were.
    if (!start && !m_stopGroup.contains(field))
        return;
    m_edittingField = field;
    // Both steppers act on the field clicked last, so both start from its value: a press on the other
    // group's stepper moves it by one step, never to a value that stepper held from an earlier click.
    const int max = (start ? m_startGroup : m_stopGroup).isHundredths(field) ? m_hundredthsMax : m_wholeMax;
    for (platform::Stepper *stepper : {m_startStepper.data(), m_stopStepper.data()}) {
        if (!stepper)
            continue;
        stepper->setMinValue(0);
        stepper->setMaxValue(max);
    }
    setStepperValues(field->intValue());
}

void TrimPanel::setStepperValues(int value)
{
    for (platform::Stepper *stepper : {m_startStepper.data(), m_stopStepper.data()})
        if (stepper)
            stepper->setIntValue(value);
}

void TrimPanel::startStepperTouched(platform::Stepper *stepper)
{
    stepperTouched(stepper, true);
}

void TrimPanel::stopStepperTouched(platform::Stepper *stepper)
{
    stepperTouched(stepper, false);
}

void TrimPanel::stepperTouched(platform::Stepper *stepper, bool start)
{
    // With no sender given, the group's own stepper is used.
    platform::Stepper *s = stepper ? stepper : (start ? m_startStepper : m_stopStepper).data();
    // The step is taken only while the stop is after the start (as the fields read before it). The
    // remembered field may be in either group: both are read back, so nothing lags a step behind.
    if (m_stopGroup.microseconds() > m_startGroup.microseconds() && m_edittingField && s)
        m_edittingField->setStringValue(QString::asprintf("%02ld", long(s->intValue())));
    // The other stepper counts on from here too.
    if (s)
        setStepperValues(s->intValue());
    takeFields(s);
}

bool TrimPanel::typingEnded(platform::TextField *field)
{
    const bool start = m_startGroup.contains(field);
    if (!start && !m_stopGroup.contains(field))
        return false;
    // The value comes from the field clicked last, which may differ from `field`. With no
    // remembered field the value is 0, nothing is rewritten and the steppers keep their values.
    const int typed = m_edittingField ? m_edittingField->intValue() : 0;
    platform::Stepper *stepper = start ? m_startStepper : m_stopStepper;
    if (m_edittingField)
        setStepperValues(typed);
    if (m_stopGroup.microseconds() > m_startGroup.microseconds() && m_edittingField)
        m_edittingField->setStringValue(QString::asprintf("%02ld", long(typed)));
    // The field's own group stepper is passed, so if the time is cut back to the clip's end, both
    // steppers follow the rewritten field.
    takeFields(stepper);
    return true;
}

void TrimPanel::takeFields(platform::Stepper *stepper)
{
    // Both groups are reread, so an edit in one group never leaves the other group's stored time
    // stale.
    m_range.start = double(m_startGroup.microseconds());
    m_range.stop = double(m_stopGroup.microseconds());
    const double D = duration();
    // Without a duration, the raw field times are kept and the bar is left alone.
    if (!(D > 0))
        return;
    // A time past the clip is the clip's end, as the file will have it; its group says so, and the
    // stepper that acts on a rewritten field goes on from what the field now reads.
    const double end = D * 1000000.0;
    for (const bool start : {true, false}) {
        double &t = start ? m_range.start : m_range.stop;
        if (t <= end)
            continue;
        // Example: with a 40-second clip and a stop group reading 45 s, the stop becomes
        // 40,000,000, the stop group shows 40, and the bar's upper handle goes to 1.
        t = end;
        const TimeFieldGroup &group = start ? m_startGroup : m_stopGroup;
        group.show(D);
        if (stepper && group.contains(m_edittingField))
            setStepperValues(m_edittingField->intValue());
    }
    if (m_bar) {
        m_bar->setUpperValue(float(m_range.stop / end));
        m_bar->setLowerValue(float(m_range.start / end));
    }
}
