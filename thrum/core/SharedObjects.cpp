#include "SharedObjects.h"

#include "GlobalPluginSettings.h"
#include "LNFAllocator.h"

namespace ferrox
{
namespace
{
    template <typename T>
    struct SharedReference
    {
        std::weak_ptr<T> object;
        juce::SpinLock lock;
    };

    template <typename T>
    SharedReference<T>& sharedReference()
    {
        static SharedReference<T> reference;
        return reference;
    }

    /** Finding the live object or creating a new one is one step under the spin lock. */
    template <typename T>
    std::shared_ptr<T> getOrCreateShared()
    {
        auto& reference = sharedReference<T>();
        const juce::SpinLock::ScopedLockType lock (reference.lock);

        if (auto existing = reference.object.lock())
            return existing;

        // Allocated apart from the count block (no make_shared), so the object's
        // memory goes with the last holder rather than with the last weak reference.
        std::shared_ptr<T> created (new T());
        reference.object = created;
        return created;
    }

    template <typename T>
    void releaseSharedReference()
    {
        auto& reference = sharedReference<T>();
        const juce::SpinLock::ScopedLockType lock (reference.lock);
        reference.object.reset();
    }
} // namespace

std::shared_ptr<GlobalPluginSettings> getSharedPluginSettings()
{
    return getOrCreateShared<GlobalPluginSettings>();
}

std::shared_ptr<LNFAllocator> getSharedLNFAllocator()
{
    return getOrCreateShared<LNFAllocator>();
}

void destroySharedPluginSettingsRef()
{
    releaseSharedReference<GlobalPluginSettings>();
}

void destroySharedLNFAllocatorRef()
{
    releaseSharedReference<LNFAllocator>();
}
} // namespace ferrox
