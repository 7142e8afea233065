#pragma once
// The loudest sample the players made while a LoudestSound lives hand to their sound output since its
// last flush (a seek drops what was queued, so only what plays after it counts). Header only: for the
// test programs of windows that preview sound.
#include "player/SilentAudioOutput.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

class LoudestSound
{
public:
    LoudestSound()
    {
        player::AudioOutput::setFactory([state = m_state] { return std::make_unique<Output>(state); });
    }
    ~LoudestSound() { player::AudioOutput::setFactory(nullptr); }
    LoudestSound(const LoudestSound &) = delete;
    LoudestSound &operator=(const LoudestSound &) = delete;

    float peak() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->peak;
    }

private:
    struct State
    {
        mutable std::mutex mutex;
        float peak = 0;
    };
    class Output : public player::SilentAudioOutput
    {
    public:
        explicit Output(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        void write(const float *samples, int frames) override
        {
            {
                std::lock_guard lock(m_state->mutex);
                for (int i = 0; i < frames * kChannels; ++i)
                    m_state->peak = std::max(m_state->peak, std::abs(samples[i]));
            }
            SilentAudioOutput::write(samples, frames);
        }
        void flush() override
        {
            {
                std::lock_guard lock(m_state->mutex);
                m_state->peak = 0;
            }
            SilentAudioOutput::flush();
        }

    private:
        std::shared_ptr<State> m_state;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
