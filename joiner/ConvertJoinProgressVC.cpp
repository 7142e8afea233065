/*
 * Builds the panel's controls in viewDidLoad and then drives them from one repeating timer. Each
 * tick reaches convertJoinGetProgress through a guarded pointer. That method locks the weak
 * delegate, filters its answer and passes it through setProgress and setProgressStatues into the
 * bar and the label. startPolling always stops any earlier timer first, so at most one timer ticks
 * at a time. Cancel, closeWindow and the destructor all stop it.
 */
#include "joiner/ConvertJoinProgressVC.h"

#include "controls/NSProgressView.h"
#include "controls/TextLabel.h"
#include "platform/FontAlias.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Timer.h"
#include "services/LanguageService.h"

ConvertJoinProgressVC::ConvertJoinProgressVC(const platform::Rect &frame, QWidget *parent)
    : platform::View(frame, parent)
{
}

ConvertJoinProgressVC::~ConvertJoinProgressVC()
{
    // Ends the repeating timer along with the panel. The QPointer in its callback already turns
    // any late tick into nothing.
    stopPolling();
    platform::log("%s", "-[ConvertJoinProgressVC dealloc]");
}

void ConvertJoinProgressVC::viewDidLoad()
{
    const double W = frame().width();
    const double H = frame().height();
    // The bar is placed 40 points above the middle of the panel's spare height. For a panel 100
    // high, (100 - 68) / 2 + 40 = 56.
    const double barY = (H - 68) / 2 + 40;
    m_progressView = new NSProgressView(platform::makeRect(10, barY, W - 100, 6), this);

    const auto label = [this](const platform::Rect &rect, double size) {
        auto *l = new TextLabel(rect, this);
        l->setTextFont(platform::FontAlias::systemFont(size));
        l->setTextColor(Qt::darkGray);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    m_titleLabel = label(platform::makeRect(0, H - 35, W, 22), 16);
    m_titleLabel->setText(LanguageService::localizedStringForKey("Amalgamate Video"));
    // The percentage label sits in the 100 points the bar leaves free at the right, 5 points lower
    // than the bar so the 20-high text straddles the 6-high bar.
    m_statuesLabel = label(platform::makeRect(W - 85, barY - 5, 80, 20), 12);

    m_cancelBtn = new RDButton(platform::makeRect(W - 120, 5, 80, 24), this);
    m_cancelBtn->setTitle(LanguageService::localizedStringForKey("CancelBtn"));
    m_cancelBtn->setNormalColor(Qt::black);
    m_cancelBtn->setHeightedColor(Qt::black);
    m_cancelBtn->setFont(platform::FontAlias::systemFont(14));
    m_cancelBtn->setDelegate(this);
    // Polling starts only once the bar and label exist. The setters still check their QPointers,
    // so a value set before this point is simply stored.
    startPolling();
}

void ConvertJoinProgressVC::setProgress(float progress)
{
    m_progress = progress;
    if (m_progressView)
        m_progressView->setProgress(progress);
}

void ConvertJoinProgressVC::setProgressStatues(const QString &status)
{
    m_progressStatues = status;
    if (m_statuesLabel)
        m_statuesLabel->setText(status);
}

void ConvertJoinProgressVC::convertJoinGetProgress()
{
    const auto delegate = m_joinDelegate.lock();
    if (!delegate)
        return;
    const float value = delegate->changeProgress();
    // The negated test also rejects NaN, which fails both comparisons. The default delegate's -1
    // is rejected here too.
    if (!(value >= 0 && value <= 100))
        return;
    // The bar takes a fraction and the label takes the percent, so 42.6 gives 0.426 on the bar.
    setProgress(value / 100);
    setProgressStatues(platform::qformat("%.f%%", double(value)));
}

void ConvertJoinProgressVC::actionMouseUpForRDButtonBlock(RDButton *sender)
{
    const auto delegate = m_joinDelegate.lock();
    if (sender != m_cancelBtn || !delegate)
        return;
    // The poll is stopped before asking, so no tick redraws the panel while the delegate handles
    // the cancel. If the delegate refuses, a fresh timer starts.
    stopPolling();
    if (!delegate->cancelConvertJoin())
        startPolling();
}

void ConvertJoinProgressVC::closeWindow()
{
    stopPolling();
    hide();
}

bool ConvertJoinProgressVC::isPolling() const
{
    // A timer is held only between startPolling and stopPolling, so holding one is what polling
    // means.
    return m_exportJoinTimer != nullptr;
}

void ConvertJoinProgressVC::startPolling()
{
    // Without this, a second start would leave the earlier timer ticking beside the new one.
    stopPolling();
    // The callback does not capture a raw this. A tick after the panel is destroyed finds the
    // QPointer null and does nothing.
    QPointer<ConvertJoinProgressVC> self(this);
    m_exportJoinTimer = platform::Timer::scheduled(
        0.2, true,
        [self](platform::Timer &) {
            if (self)
                self->convertJoinGetProgress();
        },
        platform::Timer::Common);
}

void ConvertJoinProgressVC::stopPolling()
{
    if (m_exportJoinTimer) {
        m_exportJoinTimer->invalidate();
        // Dropping the shared pointer after invalidating makes isPolling read false and lets
        // startPolling schedule anew.
        m_exportJoinTimer.reset();
    }
}
