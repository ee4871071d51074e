/*
 * Turns blocking GDBus calls into juce::Result values and plain Block records. Public methods
 * first get the shared connection from connect(), which opens or reopens it under the lock, then
 * send their request through Connection::call, which hands back an owned reply or an owned error.
 * getBlocks() reads the service's whole object tree in one request; mount() and unmount() work on
 * the object paths it stores in a Block, and ejectMedium() on the drive path stored there. The
 * lock covers only the connection, not the requests, so several threads can wait on the service at
 * once.
 */
#include "UdisksService.h"

#include <gio/gio.h>

namespace
{
    constexpr const char* serviceName = "org.freedesktop.UDisks2";
    constexpr const char* managerPath = "/org/freedesktop/UDisks2";
    constexpr const char* blockInterface = "org.freedesktop.UDisks2.Block";
    constexpr const char* fileSystemInterface = "org.freedesktop.UDisks2.Filesystem";
    constexpr const char* driveInterface = "org.freedesktop.UDisks2.Drive";

    // Listing is quick; a mount or an unmount waits for the file system (its
    // check, its unwritten data), an eject for the drive.
    constexpr int listTimeoutMs = 10000;
    constexpr int actionTimeoutMs = 60000;

    // One deleter for the three GLib types, picked by overload. unique_ptr doesn't call it for
    // null, which these release functions don't accept.
    struct Unref
    {
        void operator() (GVariant* v) const         { g_variant_unref (v); }
        void operator() (GError* e) const           { g_error_free (e); }
        void operator() (GDBusConnection* c) const  { g_object_unref (c); }
    };

    template <typename T>
    using Owned = std::unique_ptr<T, Unref>;

    // Text that is null or not valid UTF-8 becomes an empty string, so callers test for empty:
    // getBlocks() drops such a device and skips such a mount point.
    juce::String textOf (const char* utf8)
    {
        if (utf8 == nullptr || ! juce::CharPointer_UTF8::isValidString (utf8, (int) std::strlen (utf8)))
            return {};

        return juce::String::fromUTF8 (utf8);
    }

    /** The service's own text of a failure, without the D-Bus error name. */
    juce::String describe (GError* error)
    {
        if (error == nullptr)
            return TRANS ("Unknown Error");

        // This edits the message in place and removes the prefix that hasErrorName() reads the
        // error name from, so any check by name has to come before describe().
        g_dbus_error_strip_remote_error (error);
        auto text = textOf (error->message).trim();
        return text.isNotEmpty() ? text : TRANS ("Unknown Error");
    }

    /** The options every action takes: never ask the user for a password. */
    GVariant* actionOptions()
    {
        GVariantBuilder options;
        g_variant_builder_init (&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add (&options, "{sv}", "auth.no_user_interaction", g_variant_new_boolean (TRUE));
        // The result is a floating reference: whoever receives it must sink it, as
        // Connection::call does on both of its paths. Building the tuple also uses up the builder,
        // so there is nothing to clear.
        return g_variant_new ("(a{sv})", &options);
    }

    juce::String serviceUnavailableText (const juce::String& why)
    {
        return TRANS ("The disk service udisks2 cannot be reached (XREASONX). It mounts and ejects the mixer's SD card: "
                      "install the package udisks2 and make sure the service runs.").replace ("XREASONX", why);
    }
}

// Owns one private bus connection. It is held by shared_ptr so that a thread in the middle of a
// call keeps it alive when connect() replaces it for others; it closes when the last holder lets
// go.
struct UdisksService::Connection
{
    explicit Connection (GDBusConnection* c) : bus (c) {}

    ~Connection()
    {
        g_dbus_connection_close_sync (bus.get(), nullptr, nullptr);
    }

    /** A call to the service; the reply, or null with the error. */
    Owned<GVariant> call (const juce::String& objectPath, const char* interface, const char* method,
                          GVariant* parameters, const char* replyType, int timeoutMs, Owned<GError>& error)
    {
        // An object path from the service's own list, but checked all the same:
        // GIO takes an invalid one as a programming error.
        if (! g_variant_is_object_path (objectPath.toRawUTF8()))
        {
            // GDBus would have consumed the floating parameters, but this path never reaches it,
            // so they are sunk and released here.
            if (parameters != nullptr)
                g_variant_unref (g_variant_ref_sink (parameters));

            error.reset (g_error_new_literal (G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "not an object path"));
            return {};
        }

        GError* raw = nullptr;
        // Without auto-start the bus does not launch the service, so a stopped service shows up as
        // an error. A reply whose type differs from replyType is also turned into an error, so
        // callers can unpack a non-null reply without checking its shape.
        auto* reply = g_dbus_connection_call_sync (bus.get(), serviceName, objectPath.toRawUTF8(), interface, method,
                                                   parameters, G_VARIANT_TYPE (replyType),
                                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, &raw);
        // On success raw is still null, which also clears an error left in the caller's variable
        // by an earlier call.
        error.reset (raw);
        return Owned<GVariant> (reply);
    }

    Owned<GDBusConnection> bus;
};

namespace
{
    // Compares the D-Bus error name sent by the service. Local errors, such as a timeout or the
    // rejected object path above, carry no such name and never match.
    bool hasErrorName (GError* error, const char* name)
    {
        if (error == nullptr || ! g_dbus_error_is_remote_error (error))
            return false;

        auto* remote = g_dbus_error_get_remote_error (error);
        const bool same = remote != nullptr && std::strcmp (remote, name) == 0;
        g_free (remote);
        return same;
    }
}

UdisksService::UdisksService (const juce::String& address)  : busAddress (address) {}

UdisksService::~UdisksService() = default;

std::shared_ptr<UdisksService::Connection> UdisksService::connect (juce::String& failure)
{
    // Held while connecting too, so two threads that both find no connection don't open one each:
    // the second waits and takes the first one's.
    const juce::ScopedLock sl (lock);

    // Made again after the bus closed it (the bus restarted, say).
    if (connection != nullptr && g_dbus_connection_is_closed (connection->bus.get()))
        connection.reset();

    if (connection != nullptr)
        return connection;

    // A connection of our own rather than the process's shared one, which
    // would end the program if the bus went away.
    GError* raw = nullptr;
    gchar* address = busAddress.isNotEmpty() ? g_strdup (busAddress.toRawUTF8())
                                             : g_dbus_address_get_for_bus_sync (G_BUS_TYPE_SYSTEM, nullptr, &raw);
    GDBusConnection* made = nullptr;

    // When the address lookup failed, raw already holds the reason, and skipping this call keeps
    // it for the failure text.
    if (address != nullptr)
        made = g_dbus_connection_new_for_address_sync (address,
                                                       (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                                                | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                       nullptr, nullptr, &raw);
    g_free (address);
    Owned<GError> error (raw);

    if (made == nullptr)
    {
        failure = serviceUnavailableText (describe (error.get()));
        return {};
    }

    connection = std::make_shared<Connection> (made);
    return connection;
}

juce::Result UdisksService::getBlocks (std::vector<Block>& blocks)
{
    blocks.clear();
    juce::String failure;
    auto service = connect (failure);

    if (service == nullptr)
        return juce::Result::fail (failure);

    Owned<GError> error;
    auto reply = service->call (managerPath, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                                nullptr, "(a{oa{sa{sv}}})", listTimeoutMs, error);

    if (reply == nullptr)
        return juce::Result::fail (serviceUnavailableText (describe (error.get())));

    Owned<GVariant> objects (g_variant_get_child_value (reply.get(), 0));
    GVariantIter iter;
    g_variant_iter_init (&iter, objects.get());
    const gchar* path = nullptr;
    GVariant* rawInterfaces = nullptr;
    // Drives are gathered here during the walk and matched to blocks after it, since a block may
    // be listed before its drive.
    juce::StringArray ejectableDrives;

    // Each property is looked up with its type: a value of another type counts as missing.
    while (g_variant_iter_next (&iter, "{&o@a{sa{sv}}}", &path, &rawInterfaces))
    {
        // The iterator returns a new reference to the interfaces on each step, which this takes
        // over; path is only borrowed from objects and must not be freed.
        Owned<GVariant> interfaces (rawInterfaces);

        if (Owned<GVariant> drive { g_variant_lookup_value (interfaces.get(), driveInterface, G_VARIANT_TYPE_VARDICT) })
        {
            Owned<GVariant> ejectable (g_variant_lookup_value (drive.get(), "Ejectable", G_VARIANT_TYPE_BOOLEAN));

            if (ejectable != nullptr && g_variant_get_boolean (ejectable.get()) != FALSE)
                ejectableDrives.add (textOf (path));

            continue;
        }

        Owned<GVariant> block (g_variant_lookup_value (interfaces.get(), blockInterface, G_VARIANT_TYPE_VARDICT));

        if (block == nullptr)
            continue;

        Block b;
        b.objectPath = textOf (path);

        if (Owned<GVariant> device { g_variant_lookup_value (block.get(), "Device", G_VARIANT_TYPE_BYTESTRING) })
            b.device = textOf (g_variant_get_bytestring (device.get()));

        if (Owned<GVariant> drive { g_variant_lookup_value (block.get(), "Drive", G_VARIANT_TYPE_OBJECT_PATH) })
            b.drive = textOf (g_variant_get_string (drive.get(), nullptr));

        if (Owned<GVariant> ignore { g_variant_lookup_value (block.get(), "HintIgnore", G_VARIANT_TYPE_BOOLEAN) })
            b.ignore = g_variant_get_boolean (ignore.get()) != FALSE;

        if (Owned<GVariant> fileSystem { g_variant_lookup_value (interfaces.get(), fileSystemInterface, G_VARIANT_TYPE_VARDICT) })
        {
            // The presence of the interface alone decides this, so a file system that is not
            // mounted counts, with mountPoints left empty.
            b.hasFileSystem = true;

            if (Owned<GVariant> mounts { g_variant_lookup_value (fileSystem.get(), "MountPoints", G_VARIANT_TYPE_BYTESTRING_ARRAY) })
            {
                gsize count = 0;
                auto** points = g_variant_get_bytestring_array (mounts.get(), &count);

                for (gsize i = 0; i < count; ++i)
                    if (auto point = textOf (points[i]); point.isNotEmpty())
                        b.mountPoints.add (point);

                // Only the array is allocated; the strings in it belong to mounts, so they are
                // copied into juce strings above and not freed one by one.
                g_free (points);
            }
        }

        if (b.device.isNotEmpty())
            blocks.push_back (std::move (b));
    }

    // The service lists drives and blocks in any order.
    for (auto& b : blocks)
        b.driveEjectable = b.drive.isNotEmpty() && ejectableDrives.contains (b.drive);

    return juce::Result::ok();
}

// mountPoint is filled only when this call did the mounting. On AlreadyMounted the result is ok
// and it stays empty, so a caller that needs the path has to look it up elsewhere.
juce::Result UdisksService::mount (const Block& block, juce::String& mountPoint)
{
    mountPoint.clear();
    juce::String failure;
    auto service = connect (failure);

    if (service == nullptr)
        return juce::Result::fail (failure);

    Owned<GError> error;
    auto reply = service->call (block.objectPath, fileSystemInterface, "Mount", actionOptions(), "(s)", actionTimeoutMs, error);

    // The name is tested before describe() strips it from the error.
    if (reply == nullptr)
        return hasErrorName (error.get(), "org.freedesktop.UDisks2.Error.AlreadyMounted")
                   ? juce::Result::ok() : juce::Result::fail (describe (error.get()));

    const gchar* path = nullptr;
    g_variant_get (reply.get(), "(&s)", &path);
    mountPoint = textOf (path);
    return juce::Result::ok();
}

juce::Result UdisksService::unmount (const Block& block)
{
    // NotMounted counts as success because the wanted state is already reached, for instance when
    // the desktop unmounted the volume first.
    return act (block.objectPath, fileSystemInterface, "Unmount", "org.freedesktop.UDisks2.Error.NotMounted");
}

juce::Result UdisksService::ejectMedium (const juce::String& driveObjectPath)
{
    // With no harmless error named, every refusal by the drive comes back as a failure, and the
    // caller decides how much it matters.
    return act (driveObjectPath, driveInterface, "Eject", nullptr);
}

juce::Result UdisksService::act (const juce::String& objectPath, const char* interface, const char* method, const char* harmlessError)
{
    juce::String failure;
    auto service = connect (failure);

    if (service == nullptr)
        return juce::Result::fail (failure);

    Owned<GError> error;

    // Only whether a reply came matters, since it is an empty tuple; the temporary releases it at
    // once.
    if (service->call (objectPath, interface, method, actionOptions(), "()", actionTimeoutMs, error) != nullptr
         || (harmlessError != nullptr && hasErrorName (error.get(), harmlessError)))
        return juce::Result::ok();

    return juce::Result::fail (describe (error.get()));
}
