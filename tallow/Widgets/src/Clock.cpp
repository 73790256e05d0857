/*
 * Supplies the default time source: one steady-clock object, built on the first call to system()
 * and handed out by reference from then on.
 */
#include <tallow/Widgets/src/Clock.hpp>

#include <chrono>

START_NAMESPACE_DISTRHO

namespace
{
class SteadyClock final : public Clock
{
public:
    int64_t nowNanoseconds() const noexcept override
    {
        using namespace std::chrono;
        return duration_cast<nanoseconds> (steady_clock::now().time_since_epoch()).count();
    }
};
} // namespace

const Clock& Clock::system() noexcept
{
    static const SteadyClock clock;
    return clock;
}

END_NAMESPACE_DISTRHO
