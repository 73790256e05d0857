#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

/**
    Single-threaded signals and slots.

    A signal keeps its slots in a doubly linked list of reference-counted nodes
    between two sentinels. Emission walks the list by following each node's next
    link only after the node's slot has returned, and it holds a reference to
    the node it stands on. That is what makes it safe for a slot to connect new
    slots (they are called later in the same emission), to disconnect any slot
    (including itself), to emit signals again, or even to destroy the signal:
    a disconnected node keeps its next link, and clearing points every node at
    the tail, so a running walk always finds its way out.

    Nothing here locks or counts atomically: the owner of a signal makes sure
    that connecting, emitting, disconnecting and destroying never overlap on two
    threads.
*/
namespace rocket
{
/** Threading policy of every signal in the program: no locks, no atomics. */
struct thread_unsafe_policy
{
};

/** Result collector. Slots return nothing, so there is nothing to collect. */
template <class T>
struct default_collector
{
    static_assert (std::is_void_v<T>, "Only signals whose slots return nothing are supported");
    using value_type = void;
};

/** Intrusive reference count; the object deletes itself when the count drops to 0. */
class ref_counted
{
public:
    ref_counted() noexcept = default;
    ref_counted (const ref_counted&) = delete;
    ref_counted& operator= (const ref_counted&) = delete;

    void addref() noexcept { ++referenceCount; }

    void release() noexcept
    {
        if (--referenceCount == 0)
            delete this;
    }

protected:
    virtual ~ref_counted() = default;

private:
    std::int32_t referenceCount = 1; // the creator holds the first reference
};

/** Counted reference to a ref_counted object. */
template <class T>
class intrusive_ptr
{
public:
    intrusive_ptr() noexcept = default;
    intrusive_ptr (std::nullptr_t) noexcept {}

    /** Takes a new reference to the object. */
    explicit intrusive_ptr (T* object) noexcept : pointer (object)
    {
        if (pointer != nullptr)
            pointer->addref();
    }

    /** Takes over the reference that a freshly created object starts with. */
    static intrusive_ptr adopt (T* object) noexcept
    {
        intrusive_ptr result;
        result.pointer = object;
        return result;
    }

    intrusive_ptr (const intrusive_ptr& other) noexcept : intrusive_ptr (other.pointer) {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    intrusive_ptr (const intrusive_ptr<U>& other) noexcept : intrusive_ptr (other.get())
    {
    }

    intrusive_ptr (intrusive_ptr&& other) noexcept : pointer (std::exchange (other.pointer, nullptr)) {}

    ~intrusive_ptr() { reset(); }

    // Copy first, release afterwards: the old target may be what keeps the new one alive.
    intrusive_ptr& operator= (const intrusive_ptr& other) noexcept
    {
        intrusive_ptr (other).swap (*this);
        return *this;
    }

    intrusive_ptr& operator= (intrusive_ptr&& other) noexcept
    {
        intrusive_ptr (std::move (other)).swap (*this);
        return *this;
    }

    void reset() noexcept
    {
        if (auto* old = std::exchange (pointer, nullptr))
            old->release();
    }

    void swap (intrusive_ptr& other) noexcept { std::swap (pointer, other.pointer); }

    T* get() const noexcept { return pointer; }
    T* operator->() const noexcept { return pointer; }
    T& operator*() const noexcept { return *pointer; }
    explicit operator bool() const noexcept { return pointer != nullptr; }

    friend bool operator== (const intrusive_ptr& a, const intrusive_ptr& b) noexcept { return a.pointer == b.pointer; }
    friend bool operator!= (const intrusive_ptr& a, const intrusive_ptr& b) noexcept { return a.pointer != b.pointer; }
    friend bool operator== (const intrusive_ptr& a, std::nullptr_t) noexcept { return a.pointer == nullptr; }
    friend bool operator!= (const intrusive_ptr& a, std::nullptr_t) noexcept { return a.pointer != nullptr; }

private:
    T* pointer = nullptr;
};

namespace detail
{
    /** One node of a signal's list; the sentinels are plain nodes without a slot. */
    struct connection_base : ref_counted, thread_unsafe_policy
    {
        ~connection_base() override = default;

        /** A node is connected while it has a predecessor. */
        bool connected() const noexcept { return prev != nullptr; }

        /**
            Unlinks the node from its neighbours. The next link is kept on
            purpose, so that an emission standing on this node can move on.
        */
        void disconnect() noexcept
        {
            if (prev == nullptr)
                return;

            const intrusive_ptr<connection_base> keepAlive (this);
            next->prev = prev;
            prev->next = next;
            prev.reset();
        }

        std::uint32_t block_count = 0; ///< the node is skipped by emissions while this is not 0
        intrusive_ptr<connection_base> next;
        intrusive_ptr<connection_base> prev;
    };

    template <class Signature>
    struct functional_connection;

    /** A node that holds a slot. */
    template <class R, class... Args>
    struct functional_connection<R (Args...)> final : connection_base
    {
        template <class Callable>
        explicit functional_connection (Callable&& callable) : slot (std::forward<Callable> (callable))
        {
        }

        std::function<R (Args...)> slot;
    };

    /**
        Per-thread record of the emission in progress: the node whose slot is
        running and whether that slot asked to end the emission. Each emission
        saves and restores it, so nested emissions on one thread stay correct.
    */
    struct thread_local_data
    {
        connection_base* current_connection = nullptr;
        bool emission_aborted = false;
    };

    inline thread_local_data& get_thread_local_data() noexcept
    {
        static thread_local thread_local_data data;
        return data;
    }
} // namespace detail

/**
    Handle on one connected slot. Copies share the slot; dropping a handle does
    not disconnect the slot.
*/
class connection
{
public:
    connection() noexcept = default;
    explicit connection (intrusive_ptr<detail::connection_base> connectionNode) noexcept
        : node (std::move (connectionNode))
    {
    }

    [[nodiscard]] bool is_connected() const noexcept { return node != nullptr && node->connected(); }
    [[nodiscard]] bool is_blocked() const noexcept { return node != nullptr && node->block_count > 0; }

    /** Emissions skip the slot until it is unblocked as often as it was blocked. */
    void block() noexcept
    {
        if (node != nullptr)
            ++node->block_count;
    }

    void unblock() noexcept
    {
        if (node != nullptr && node->block_count > 0)
            --node->block_count;
    }

    /** Disconnects the slot (if still connected) and releases this handle. */
    void disconnect() noexcept
    {
        if (node != nullptr)
        {
            node->disconnect();
            node.reset();
        }
    }

private:
    intrusive_ptr<detail::connection_base> node;
};

/** The slot currently being called on this thread, or an empty handle outside emissions. */
inline connection current_connection() noexcept
{
    return connection { intrusive_ptr<detail::connection_base> (detail::get_thread_local_data().current_connection) };
}

/** Ends the current emission once the running slot returns. */
inline void abort_emission() noexcept
{
    detail::get_thread_local_data().emission_aborted = true;
}

/**
    Base of objects whose slots must be disconnected when they die. Connecting
    one of its member functions to a signal tracks the connection automatically.
*/
class trackable
{
public:
    trackable() noexcept = default;

    // A copy is a new object: it does not take over the original's connections.
    trackable (const trackable&) noexcept {}
    trackable& operator= (const trackable&) noexcept { return *this; }

    ~trackable() noexcept
    {
        auto* entry = std::exchange (trackedConnections, nullptr);

        while (entry != nullptr)
        {
            entry->tracked.disconnect();
            delete std::exchange (entry, entry->next);
        }
    }

    /** Adds a connection to be cut when this object dies. May throw std::bad_alloc. */
    void track_connection (connection tracked)
    {
        trackedConnections = new TrackedConnection { trackedConnections, std::move (tracked) };
    }

    template <class Range>
    void track_connections (const Range& connections)
    {
        for (const auto& c : connections)
            track_connection (c);
    }

private:
    struct TrackedConnection
    {
        TrackedConnection* next;
        connection tracked;
    };

    TrackedConnection* trackedConnections = nullptr;
};

template <class Signature, class Collector = default_collector<void>, class ThreadingPolicy = thread_unsafe_policy>
class signal;

/**
    A list of slots called in connection order. Not copyable: handles and
    trackables refer to its nodes.
*/
template <class... Args, class Collector, class ThreadingPolicy>
class signal<void (Args...), Collector, ThreadingPolicy>
{
    static_assert (std::is_same_v<ThreadingPolicy, thread_unsafe_policy>,
                   "Only the single-threaded policy is available");

    using node_ptr = intrusive_ptr<detail::connection_base>;
    using slot_node = detail::functional_connection<void (Args...)>;

public:
    using slot_type = std::function<void (Args...)>;

    signal()
        : head (node_ptr::adopt (new detail::connection_base)),
          tail (node_ptr::adopt (new detail::connection_base))
    {
        head->next = tail;
        tail->prev = head;
    }

    signal (const signal&) = delete;
    signal& operator= (const signal&) = delete;

    ~signal() noexcept
    {
        clear();
        head->next.reset();
        tail->prev.reset();
    }

    /** Appends a callable as the last slot. */
    template <class Callable>
    connection connect (Callable&& callable)
    {
        auto node = node_ptr::adopt (new slot_node (std::forward<Callable> (callable)));
        linkBeforeTail (node);
        return connection { std::move (node) };
    }

    /**
        Appends a member function of an object as the last slot. When the object
        is a trackable, the connection is also cut when the object dies.
    */
    template <class Instance, class Method, class = std::enable_if_t<std::is_member_function_pointer_v<Method>>>
    connection connect (Instance* object, Method method)
    {
        auto result = connect ([object, method] (Args... args) { std::invoke (method, object, std::forward<Args> (args)...); });

        if constexpr (std::is_base_of_v<trackable, std::remove_cv_t<Instance>>)
        {
            try
            {
                const_cast<trackable*> (static_cast<const trackable*> (object))->track_connection (result);
            }
            catch (...)
            {
                result.disconnect();
                throw;
            }
        }

        return result;
    }

    /** Calls every connected, unblocked slot in order. */
    void operator() (Args... args) const
    {
        auto& record = detail::get_thread_local_data();
        const EmissionScope scope (record);

        // Only locals are used once a slot has run: a slot may destroy this signal.
        auto current = head->next;
        const auto end = tail;

        while (current != end)
        {
            if (current->connected() && current->block_count == 0)
            {
                record.current_connection = current.get();
                static_cast<slot_node*> (current.get())->slot (args...);
                record.current_connection = scope.savedCurrent;

                if (record.emission_aborted)
                    break;
            }

            current = current->next;
        }
    }

    /**
        Disconnects every slot. Each node is pointed at the tail, so an
        emission standing on one of them ends after its current slot.
    */
    void clear() noexcept
    {
        auto current = head->next;

        while (current != tail)
        {
            auto following = current->next;
            current->next = tail;
            current->prev.reset();
            current = std::move (following);
        }

        head->next = tail;
        tail->prev = head;
    }

private:
    /** Saves the thread's emission record and restores it, also when a slot throws. */
    struct EmissionScope
    {
        explicit EmissionScope (detail::thread_local_data& r) noexcept
            : record (r), savedCurrent (r.current_connection), savedAborted (r.emission_aborted)
        {
            record.emission_aborted = false;
        }

        ~EmissionScope()
        {
            record.current_connection = savedCurrent;
            record.emission_aborted = savedAborted;
        }

        detail::thread_local_data& record;
        detail::connection_base* const savedCurrent;
        const bool savedAborted;
    };

    void linkBeforeTail (const node_ptr& node) noexcept
    {
        node->prev = tail->prev;
        node->next = tail;
        tail->prev->next = node;
        tail->prev = node;
    }

    node_ptr head;
    node_ptr tail;
};
} // namespace rocket
