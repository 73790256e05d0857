/*
 * Runs a table of small scripts against rocket::signal and compares the log that each one leaves
 * with the expected text. A slot appends one character when it is called and emit() appends "|",
 * so the log shows which slots ran, in what order and in which emission. Slots can carry an action
 * that connects, disconnects, aborts, emits again or destroys the signal, which is how changes in
 * the middle of a walk are tested. Each scenario gets a Harness of its own.
 */
#include <gtest/gtest.h>
#include <thrum/core/Rocket.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Signal = rocket::signal<void()>;

/** A signal whose slots write their names into a log; "|" ends each emission. */
struct Harness
{
    // Held by pointer so that a slot can destroy the signal during its own emission; null from
    // then on.
    std::unique_ptr<Signal> signal = std::make_unique<Signal>();
    // Has no slots. One scenario emits it inside a slot to see that a nested walk leaves the outer
    // one's abort alone.
    Signal emptySignal;
    std::string log;
    // In the order of the add() calls, so slots[1] belongs to the slot named '2'. The handles stay
    // here when the signal is gone.
    std::vector<rocket::connection> slots;
    bool once = false; // lets a slot act on the first emission only

    void emit()
    {
        if (signal != nullptr)
            (*signal)();
        log += '|';
    }

    // The returned reference points into the vector and may dangle after the next add(), so use it
    // at once, as with block(), or copy the handle.
    rocket::connection& add (char name, std::function<void (Harness&)> action = {})
    {
        slots.push_back (signal->connect ([this, name, action]
                                          {
                                              // Logged before the action, so the name appears even
                                              // when the action aborts the emission or disconnects
                                              // this slot.
                                              log += name;
                                              if (action)
                                                  action (*this);
                                          }));
        return slots.back();
    }
};

// Deriving from trackable ties connections made with this object to its lifetime. The log is
// borrowed and must outlive the listener.
struct TrackingListener : rocket::trackable
{
    explicit TrackingListener (std::string& l) : log (l) {}
    void onSignal() { log += 't'; }
    std::string& log;
};

struct Scenario
{
    const char* name;
    // A plain function pointer, so the scenario lambdas cannot capture anything and reach all
    // their state through the Harness.
    void (*run) (Harness&);
    const char* expectedLog;
};

const Scenario scenarios[] = {
    { "an empty signal calls nothing",
      [] (Harness& h) { h.emit(); },
      "|" },
    { "slots run in connection order",
      [] (Harness& h)
      {
          h.add ('1');
          h.add ('2');
          h.add ('3');
          h.emit();
      },
      "123|" },
    { "a slot disconnected before the walk reaches it is not called",
      [] (Harness& h)
      {
          // Runs in both emissions, so the second time it disconnects a connection that is already
          // cut, which must do nothing.
          h.add ('1', [] (Harness& x) { x.slots[1].disconnect(); });
          h.add ('2');
          h.add ('3');
          h.emit();
          h.emit();
      },
      "13|13|" },
    { "a slot that disconnects itself finishes and the walk continues",
      [] (Harness& h)
      {
          h.add ('1');
          h.add ('2', [] (Harness&) { rocket::current_connection().disconnect(); });
          h.add ('3');
          h.emit();
          h.emit();
      },
      "123|13|" },
    { "a slot disconnected after it ran is missing from the next emission only",
      [] (Harness& h)
      {
          h.add ('1');
          h.add ('2');
          h.add ('3', [] (Harness& x) { x.slots[0].disconnect(); });
          h.emit();
          h.emit();
      },
      "123|23|" },
    { "a slot connected during an emission runs later in the same emission",
      [] (Harness& h)
      {
          h.add ('1',
                 [] (Harness& x)
                 {
                     // exchange() returns the old value, so '4' is added once. Without this, the
                     // second emission would add another slot and log "12344".
                     if (! std::exchange (x.once, true))
                         x.add ('4');
                 });
          h.add ('2');
          h.add ('3');
          h.emit();
          h.emit();
      },
      "1234|1234|" },
    { "abort ends the emission; the next emission runs all slots",
      [] (Harness& h)
      {
          h.add ('1');
          h.add ('2',
                 [] (Harness& x)
                 {
                     if (! std::exchange (x.once, true))
                         rocket::abort_emission();
                 });
          h.add ('3');
          h.emit();
          h.emit();
      },
      "12|123|" },
    { "an emission inside a slot leaves that slot's abort in force",
      [] (Harness& h)
      {
          h.add ('1',
                 [] (Harness& x)
                 {
                     // Aborting does not leave the slot, so the nested emission still runs. If
                     // that one cleared the request, '2' would be called and the log would read
                     // "12|".
                     rocket::abort_emission();
                     x.emptySignal();
                 });
          h.add ('2');
          h.emit();
      },
      "1|" },
    { "a nested emission restores the outer emission's current slot",
      [] (Harness& h)
      {
          h.add ('1');
          h.add ('2',
                 [] (Harness& x)
                 {
                     // Stops the recursion: the flag is set before the nested emission, so the
                     // inner call of '2' returns here. The log grows by "12" from the outer walk,
                     // "123" from the inner one and "3" when the outer one goes on, giving
                     // "121233|".
                     if (std::exchange (x.once, true))
                         return;
                     (*x.signal)();
                     rocket::current_connection().disconnect(); // must be slot 2, not the inner walk's last
                 });
          h.add ('3');
          h.emit();
          h.emit();
      },
      "121233|13|" },
    { "blocked slots are skipped until unblocked",
      [] (Harness& h)
      {
          h.add ('1');
          h.add ('2').block();
          h.add ('3');
          h.emit();
          h.slots[1].unblock();
          h.emit();
      },
      "13|123|" },
    { "destroying a trackable cuts its connections although other handles live",
      [] (Harness& h)
      {
          h.add ('1');
          auto listener = std::make_unique<TrackingListener> (h.log);
          const auto handle = h.signal->connect (listener.get(), &TrackingListener::onSignal);
          h.add ('3');
          h.emit();
          listener.reset();
          h.emit();
          h.log += handle.is_connected() ? "connected" : "cut";
      },
      "1t3|13|cut" },
    { "a slot that destroys its signal ends the emission",
      [] (Harness& h)
      {
          h.add ('1');
          h.add ('2', [] (Harness& x) { x.signal.reset(); });
          h.add ('3');
          h.emit();
          h.log += h.slots[0].is_connected() ? "connected" : "cut";
          // The signal no longer exists at this point, and disconnecting must simply do nothing.
          h.slots[0].disconnect();
      },
      "12|cut" },
    { "handles outlive their signal and report it",
      [] (Harness& h)
      {
          auto handle = h.add ('1');
          h.signal.reset();
          h.log += handle.is_connected() ? "connected" : "cut";
          handle.disconnect();
          handle.disconnect();
      },
      "cut" },
};
} // namespace

TEST (Rocket, EmissionSemantics)
{
    for (const auto& scenario : scenarios)
    {
        Harness harness;
        scenario.run (harness);
        EXPECT_EQ (harness.log, scenario.expectedLog) << scenario.name;
    }
}

TEST (Rocket, CurrentConnectionIsEmptyOutsideEmissions)
{
    EXPECT_FALSE (rocket::current_connection().is_connected());

    Signal signal;
    bool connectedInside = false;
    signal.connect ([&] { connectedInside = rocket::current_connection().is_connected(); });
    signal();

    EXPECT_TRUE (connectedInside);
    // The slot is still attached to the signal, so a current slot left over from the walk would
    // show up as connected here.
    EXPECT_FALSE (rocket::current_connection().is_connected());
}
