/*
 * Mutes or unmutes the PulseAudio default sink through a short-lived client that runs its own main
 * loop, separate from the Qt event loop. SetSpeakerMute builds a PulseSession, connects, reads the
 * default sink name from the server info, checks that the sink answers an info query, then sends
 * the mute request and waits for it. Every wait goes through Await and Iterate, which share one
 * deadline started at construction, so the whole sequence is bounded by kDeadlineMs, not each step
 * separately. The destructor releases the context in its body, before the member unique_ptr frees
 * the loop.
 */
#include "platform/MutePulse.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <pulse/pulseaudio.h>

#include <memory>

Q_LOGGING_CATEGORY(lcMute, "velquin.mute", QtWarningMsg)

namespace {
// Budget in milliseconds for the whole session, from construction to the last reply.
constexpr int kDeadlineMs = 3000;

// One short-lived client connection, driven synchronously by its own main loop.
class PulseSession
{
public:
    // The deadline starts counting here, so connecting uses up the same 3000 ms as the queries; a
    // null loop from pa_mainloop_new is caught in Connect.
    PulseSession() : m_deadline(kDeadlineMs), m_loop(pa_mainloop_new(), &pa_mainloop_free) {}

    ~PulseSession()
    {
        // m_context stays null when Connect never ran or pa_context_new failed, and then there is
        // nothing to release.
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
    }

    // A copy would hold the same raw context and unref it a second time.
    PulseSession(const PulseSession&) = delete;
    PulseSession& operator=(const PulseSession&) = delete;

    bool Connect()
    {
        if (!m_loop)
            return false;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop.get()), "Velquin");
        // PA_CONTEXT_NOAUTOSPAWN keeps this call from starting a server when none runs; the null
        // server argument picks the default one.
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // Connecting is asynchronous: the state only advances while the loop runs, so this spins
        // until READY, a bad state, or Iterate failing on the deadline.
        while (true) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                return true;
            if (!PA_CONTEXT_IS_GOOD(state) || !Iterate())
                return false;
        }
    }

    QByteArray DefaultSinkName()
    {
        QByteArray name;
        // The callback copies the C string into name; on failure or timeout name stays empty.
        Await(pa_context_get_server_info(
            m_context,
            [](pa_context*, const pa_server_info* info, void* out) {
                if (info && info->default_sink_name)
                    *static_cast<QByteArray*>(out) = info->default_sink_name;
            },
            &name));
        return name;
    }

    // A server may name a default it does not have; only a sink that answers counts.
    bool SinkExists(const QByteArray& name)
    {
        bool found = false;
        Await(pa_context_get_sink_info_by_name(
            m_context, name.constData(),
            [](pa_context*, const pa_sink_info* info, int eol, void* out) {
                // The callback also runs with a nonzero eol at the end of the list or on error;
                // only a real record counts.
                if (info && eol == 0)
                    *static_cast<bool*>(out) = true;
            },
            &found));
        return found;
    }

    void SetSinkMute(const QByteArray& name, bool mute)
    {
        // No callback is given: Await only waits for the operation to end, and the result of the
        // mute is not checked.
        Await(pa_context_set_sink_mute_by_name(m_context, name.constData(), mute ? 1 : 0, nullptr, nullptr));
    }

private:
    // Runs the loop until the operation ends, the connection breaks or time is up.
    void Await(pa_operation* operation)
    {
        // A null operation means the request was never sent, so there is nothing to wait for.
        if (!operation)
            return;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
               PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) && Iterate()) {
        }
        // Still running means the loop stopped early; cancelling keeps a callback from later
        // writing into the caller's local variable.
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }

    // One blocking round of the main loop, bounded by the remaining time.
    bool Iterate()
    {
        if (m_deadline.hasExpired())
            return false;
        // remainingTime is in milliseconds and the loop wants microseconds: 2500 ms left gives a
        // 2,500,000 us poll timeout.
        const int timeoutUs = int(m_deadline.remainingTime()) * 1000;
        pa_mainloop* loop = m_loop.get();
        // One loop iteration split into its three phases so the remaining time can be passed as
        // the poll timeout; any negative result ends the wait.
        return pa_mainloop_prepare(loop, timeoutUs) >= 0 && pa_mainloop_poll(loop) >= 0 &&
               pa_mainloop_dispatch(loop) >= 0;
    }

    QDeadlineTimer m_deadline;
    std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> m_loop;
    pa_context* m_context = nullptr;
};
} // namespace

bool SetSpeakerMute(bool mute)
{
    PulseSession session;
    if (!session.Connect()) {
        qCDebug(lcMute) << "no sound server";
        return false;
    }
    const QByteArray sink = session.DefaultSinkName();
    // An empty name covers both a failed query and a server without a default sink.
    if (sink.isEmpty() || !session.SinkExists(sink)) {
        qCDebug(lcMute) << "no default output";
        return false;
    }
    session.SetSinkMute(sink, mute);
    // True means the mute request was sent and waited for, not that the server confirmed it.
    return true;
}
