/*
 * Runs a private dbus-daemon and answers on it as UDisks2, so that drives can be listed, mounted,
 * unmounted, ejected and powered off without hardware. FakeUdisks keeps the drives, blocks,
 * refusals and recorded calls behind one lock; Service runs a GLib loop on its own thread and
 * turns bus calls into reads and changes of that state. Whether a block is mounted is kept only in
 * the mount table file, which mountPointOf reads and setMounted rewrites. The service is started
 * after the bus and must end before it.
 */
#include "FakeUdisks.h"
#include "Platform/SystemUsbVolumes.h"

#include <gio/gio.h>
#include <future>
#include <thread>

namespace voxlane_test
{

namespace
{
    // GDBus checks incoming calls against this description and refuses an unknown method or wrong
    // argument types itself, so methodCall sees only what is declared here. Properties are not
    // declared: clients get their values from GetManagedObjects.
    const char* const introspection =
        "<node>"
        "  <interface name='org.freedesktop.DBus.ObjectManager'>"
        "    <method name='GetManagedObjects'><arg type='a{oa{sa{sv}}}' direction='out'/></method>"
        "  </interface>"
        "  <interface name='org.freedesktop.UDisks2.Block'/>"
        "  <interface name='org.freedesktop.UDisks2.Filesystem'>"
        "    <method name='Mount'><arg type='a{sv}' direction='in'/><arg type='s' direction='out'/></method>"
        "    <method name='Unmount'><arg type='a{sv}' direction='in'/></method>"
        "  </interface>"
        "  <interface name='org.freedesktop.UDisks2.Drive'>"
        "    <method name='Eject'><arg type='a{sv}' direction='in'/></method>"
        "    <method name='PowerOff'><arg type='a{sv}' direction='in'/></method>"
        "  </interface>"
        "</node>";

    const juce::String root ("/org/freedesktop/UDisks2");
    const juce::String blocksPath = root + "/block_devices";
    const juce::String drivesPath = root + "/drives";

    // The table separates its fields by spaces, so a path must not contain any. Backslashes go
    // first: done after the spaces, "Card sdb1" would become "Card\134040sdb1" instead of
    // "Card\040sdb1".
    juce::String escapeForMountTable (const juce::String& path)
    {
        return path.replace ("\\", "\\134").replace (" ", "\\040").replace ("\t", "\\011").replace ("\n", "\\012");
    }
}

//==============================================================================
/** The bus connection and its objects, served on a thread of its own. */
struct FakeUdisks::Service
{
    explicit Service (FakeUdisks& f) : owner (f) {}

    ~Service()
    {
        // Quit from inside the loop: a quit made before the service thread has
        // entered the loop would be lost, and the loop would then run for ever.
        // (A service that did not connect has ended and let go of its loop.)
        if (looping)
        {
            auto* quit = g_idle_source_new();
            g_source_set_callback (quit, [] (gpointer l) -> gboolean
            {
                g_main_loop_quit (static_cast<GMainLoop*> (l));
                return G_SOURCE_REMOVE;
            }, loop, nullptr);
            // The context takes a reference of its own to the source, so ours can be dropped right
            // away.
            g_source_attach (quit, g_main_loop_get_context (loop));
            g_source_unref (quit);
        }

        // Waits for the thread's own clean-up too, so no callback can reach the owner afterwards.
        if (thread.joinable())
            thread.join();
    }

    // Blocks until the service thread has connected or failed, and returns which. On failure the
    // thread cleans up after itself and ends, leaving only the join to the destructor.
    bool start (const juce::String& address)
    {
        std::promise<bool> started;
        auto ready = started.get_future();

        thread = std::thread ([this, address, &started]
        {
            auto* context = g_main_context_new();
            // GDBus delivers calls in the context that is the thread's default when the objects
            // are registered, so this has to come before connect().
            g_main_context_push_thread_default (context);
            loop = g_main_loop_new (context, FALSE);

            const bool ok = connect (address);
            // Written before the promise is fulfilled, so the caller sees it as soon as start()
            // returns.
            looping = ok;
            started.set_value (ok);

            if (ok)
                g_main_loop_run (loop);

            // Runs after a failed connect() as well, and undoes only as much as was set up.
            for (auto id : registrations)
                g_dbus_connection_unregister_object (connection, id);

            for (auto id : subtrees)
                g_dbus_connection_unregister_subtree (connection, id);

            if (connection != nullptr)
            {
                g_dbus_connection_close_sync (connection, nullptr, nullptr);
                g_object_unref (connection);
            }

            if (nodeInfo != nullptr)
                g_dbus_node_info_unref (nodeInfo);

            // Calls still queued on the context finish before it goes.
            while (g_main_context_iteration (context, FALSE)) {}

            g_main_loop_unref (loop);
            g_main_context_pop_thread_default (context);
            g_main_context_unref (context);
        });

        return ready.get();
    }

    // Registers the objects and takes the service name. It may stop half way: whatever it has
    // stored by then is released at the end of the thread function.
    bool connect (const juce::String& address)
    {
        nodeInfo = g_dbus_node_info_new_for_xml (introspection, nullptr);

        // A connection of its own, not the process-wide shared one, so closing it affects nobody
        // else. The message bus flag is needed to talk to a daemon and be given a unique name.
        connection = g_dbus_connection_new_for_address_sync (address.toRawUTF8(),
                                                             (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                                                      | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                             nullptr, nullptr, nullptr);
        if (connection == nullptr || nodeInfo == nullptr)
            return false;

        static const GDBusInterfaceVTable methods { &Service::methodCall, nullptr, nullptr, {} };
        static const GDBusSubtreeVTable tree { &Service::enumerate, &Service::introspect, &Service::dispatch, {} };

        registrations.push_back (g_dbus_connection_register_object (connection, root.toRawUTF8(),
                                                                    interface ("org.freedesktop.DBus.ObjectManager"),
                                                                    &methods, this, nullptr, nullptr));

        // Nodes below these two paths are looked up at each call, so drives and blocks added or
        // removed later need no registration. A call to a node that enumerate() does not list is
        // refused by GDBus.
        for (auto& path : { blocksPath, drivesPath })
            subtrees.push_back (g_dbus_connection_register_subtree (connection, path.toRawUTF8(), &tree,
                                                                    G_DBUS_SUBTREE_FLAGS_NONE, this, nullptr, nullptr));

        // The name last: a client that sees it finds the objects there.
        auto* reply = g_dbus_connection_call_sync (connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "RequestName",
                                                   g_variant_new ("(su)", "org.freedesktop.UDisks2", 4u),
                                                   G_VARIANT_TYPE ("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        if (reply == nullptr)
            return false;

        // 1 means this connection now owns the name. The request asks not to be queued, so a name
        // already taken fails at once instead of leaving the service waiting.
        guint32 outcome = 0;
        g_variant_get (reply, "(u)", &outcome);
        g_variant_unref (reply);
        return outcome == 1;
    }

    // The result belongs to nodeInfo and carries no reference of its own; introspect() adds one
    // where GLib will release it.
    GDBusInterfaceInfo* interface (const char* name) const
    {
        return g_dbus_node_info_lookup_interface (nodeInfo, name);
    }

    static Service& of (gpointer data)      { return *static_cast<Service*> (data); }

    // Names the children of one subtree. GLib frees the list and each string in it, hence the
    // copies and the closing null.
    static gchar** enumerate (GDBusConnection*, const gchar*, const gchar* path, gpointer data)
    {
        auto& owner = of (data).owner;
        const std::lock_guard<std::mutex> l (owner.lock);
        auto* names = g_ptr_array_new();

        if (blocksPath == path)
            for (auto& b : owner.blocks)
                g_ptr_array_add (names, g_strdup (b.first.toRawUTF8()));
        else
            for (auto& d : owner.drives)
                g_ptr_array_add (names, g_strdup (d.first.toRawUTF8()));

        g_ptr_array_add (names, nullptr);
        return (gchar**) g_ptr_array_free (names, FALSE);
    }

    // Tells GDBus which interfaces a node has at this moment. A null node, the subtree's root, or
    // an unknown name gets an empty list.
    static GDBusInterfaceInfo** introspect (GDBusConnection*, const gchar*, const gchar* path, const gchar* node, gpointer data)
    {
        auto& service = of (data);
        auto& owner = service.owner;
        const std::lock_guard<std::mutex> l (owner.lock);
        auto* infos = g_ptr_array_new();
        auto add = [&] (const char* name) { g_ptr_array_add (infos, g_dbus_interface_info_ref (service.interface (name))); };
        // The path is the node's own, below the subtree's.
        const juce::String name (node != nullptr ? node : ""), parent (path);

        if (parent.startsWith (blocksPath) && owner.blocks.count (name) > 0)
        {
            add ("org.freedesktop.UDisks2.Block");

            // Once an eject has cleared this flag, the interface is gone, and GDBus turns down a
            // Mount on the block before it reaches methodCall. The count above keeps the lookup
            // from adding a block.
            if (owner.blocks[name].hasFileSystem)
                add ("org.freedesktop.UDisks2.Filesystem");
        }
        else if (parent.startsWith (drivesPath) && owner.drives.count (name) > 0)
        {
            add ("org.freedesktop.UDisks2.Drive");
        }

        g_ptr_array_add (infos, nullptr);
        return (GDBusInterfaceInfo**) g_ptr_array_free (infos, FALSE);
    }

    // Sends calls on blocks and drives to the same handler as the root object. The user data has
    // to be passed on, because methodCall gets its Service from it.
    static const GDBusInterfaceVTable* dispatch (GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                 const gchar*, gpointer* userData, gpointer data)
    {
        static const GDBusInterfaceVTable methods { &Service::methodCall, nullptr, nullptr, {} };
        *userData = data;
        return &methods;
    }

    // Handles the calls of all objects, telling them apart by method name and the last part of the
    // path: ".../block_devices/sdb1" gives the target "sdb1". Each call must be answered exactly
    // once, with a value or an error.
    static void methodCall (GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
                            GVariant*, GDBusMethodInvocation* invocation, gpointer data)
    {
        auto& owner = of (data).owner;
        const juce::String objectPath (path), name (method);
        const auto target = objectPath.fromLastOccurrenceOf ("/", false, false);

        // Answered before the lock is taken, since managedObjects() takes it itself and a
        // std::mutex cannot be locked twice by one thread. These calls are not recorded either.
        if (name == "GetManagedObjects")
            return g_dbus_method_invocation_return_value (invocation, of (data).managedObjects());

        juce::String errorName, text;
        GVariant* reply = nullptr;

        {
            const std::lock_guard<std::mutex> l (owner.lock);
            // Recorded before anything is decided, as "Mount sdb1", so refused and failed calls
            // show up as well.
            owner.calls.add (name + " " + target);

            // A refusal set by a test comes before the normal rules and stays in force until it is
            // lifted.
            auto refusal = owner.refusals.find ({ name, target });

            if (refusal != owner.refusals.end())
            {
                errorName = refusal->second.first;
                text = refusal->second.second;
            }
            else if (name == "Mount")
            {
                if (owner.mountPointOf (target).isNotEmpty())
                {
                    errorName = "org.freedesktop.UDisks2.Error.AlreadyMounted";
                    text = "Device is already mounted";
                }
                else
                {
                    const auto point = owner.getMountPointFor (target);
                    owner.setMounted (target, point);
                    reply = g_variant_new ("(s)", point.getFullPathName().toRawUTF8());
                }
            }
            else if (name == "Unmount")
            {
                if (owner.mountPointOf (target).isEmpty())
                {
                    errorName = "org.freedesktop.UDisks2.Error.NotMounted";
                    text = "Device is not mounted";
                }
                else
                {
                    owner.setMounted (target, {});
                }
            }
            else if (name == "Eject" || name == "PowerOff")
            {
                // Here the target is a drive, so its blocks are searched. One that is still
                // mounted stops the call with nothing changed.
                for (auto& b : owner.blocks)
                {
                    if (b.second.drive == target && owner.mountPointOf (b.first).isNotEmpty())
                    {
                        errorName = "org.freedesktop.UDisks2.Error.DeviceBusy";
                        text = "Device " + b.first + " is mounted";
                    }
                }

                if (errorName.isEmpty())
                {
                    // Without its medium the drive keeps only its whole-disk block, with nothing on it.
                    for (auto b = owner.blocks.begin(); b != owner.blocks.end();)
                        b = b->second.drive == target && (name == "PowerOff" || b->first != target) ? owner.blocks.erase (b)
                                                                                                    : std::next (b);

                    // For a drive "sdb" with blocks "sdb" and "sdb1", Eject drops "sdb1" and
                    // leaves "sdb" without a file system, while PowerOff removes both blocks and
                    // the drive. The block kept is the one named like the drive.
                    if (name == "PowerOff")
                        owner.drives.erase (target);
                    else if (owner.blocks.count (target) > 0)
                        owner.blocks[target].hasFileSystem = false;
                }
            }
        }

        // The answer goes out after the lock is released. An empty error name means success, and a
        // null reply is sent as an empty result, which suits the methods that return nothing.
        if (errorName.isNotEmpty())
            return g_dbus_method_invocation_return_dbus_error (invocation, errorName.toRawUTF8(), text.toRawUTF8());

        g_dbus_method_invocation_return_value (invocation, reply);
    }

    // Builds the whole tree of object paths, interfaces and properties anew for each call, so a
    // client that asks again sees the present state. Takes the lock, so the caller must not hold
    // it.
    GVariant* managedObjects()
    {
        const std::lock_guard<std::mutex> l (owner.lock);
        GVariantBuilder objects;
        g_variant_builder_init (&objects, G_VARIANT_TYPE ("a{oa{sa{sv}}}"));

        // Adding a builder under an array format also finishes it, so the inner builders need no
        // end call of their own.
        auto addObject = [&objects] (const juce::String& path, std::function<void (GVariantBuilder&)> addInterfaces)
        {
            GVariantBuilder interfaces;
            g_variant_builder_init (&interfaces, G_VARIANT_TYPE ("a{sa{sv}}"));
            addInterfaces (interfaces);
            g_variant_builder_add (&objects, "{oa{sa{sv}}}", path.toRawUTF8(), &interfaces);
        };

        auto addInterface = [] (GVariantBuilder& interfaces, const char* name, std::function<void (GVariantBuilder&)> addProperties)
        {
            GVariantBuilder properties;
            g_variant_builder_init (&properties, G_VARIANT_TYPE_VARDICT);
            addProperties (properties);
            g_variant_builder_add (&interfaces, "{sa{sv}}", name, &properties);
        };

        for (auto& [name, drive] : owner.drives)
        {
            // Copied into a named capture, because lambdas before C++20 cannot capture a
            // structured binding.
            addObject (drivesPath + "/" + name, [&, d = drive] (GVariantBuilder& interfaces)
            {
                addInterface (interfaces, "org.freedesktop.UDisks2.Drive", [&] (GVariantBuilder& p)
                {
                    g_variant_builder_add (&p, "{sv}", "Vendor", g_variant_new_string (d.vendor.toRawUTF8()));
                    g_variant_builder_add (&p, "{sv}", "Model", g_variant_new_string (d.model.toRawUTF8()));
                    g_variant_builder_add (&p, "{sv}", "Removable", g_variant_new_boolean (TRUE));
                    g_variant_builder_add (&p, "{sv}", "Ejectable", g_variant_new_boolean (d.ejectable));
                    g_variant_builder_add (&p, "{sv}", "CanPowerOff", g_variant_new_boolean (TRUE));
                });
            });
        }

        for (auto& [name, block] : owner.blocks)
        {
            // Read from the table file at each call, so a mount entered there by other means is
            // reported too.
            const auto mountPoint = owner.mountPointOf (name);

            addObject (blocksPath + "/" + name, [&, n = name, b = block] (GVariantBuilder& interfaces)
            {
                addInterface (interfaces, "org.freedesktop.UDisks2.Block", [&] (GVariantBuilder& p)
                {
                    // Device paths and mount points travel as zero-terminated byte arrays, not as
                    // strings, since a file path need not be valid UTF-8.
                    g_variant_builder_add (&p, "{sv}", "Device", g_variant_new_bytestring (("/dev/" + n).toRawUTF8()));
                    g_variant_builder_add (&p, "{sv}", "Drive", g_variant_new_object_path ((drivesPath + "/" + b.drive).toRawUTF8()));
                    g_variant_builder_add (&p, "{sv}", "HintIgnore", g_variant_new_boolean (FALSE));
                });

                if (b.hasFileSystem)
                {
                    addInterface (interfaces, "org.freedesktop.UDisks2.Filesystem", [&] (GVariantBuilder& p)
                    {
                        // Stays an empty array while the block is not mounted; the type given here
                        // is what lets an empty builder be finished.
                        GVariantBuilder points;
                        g_variant_builder_init (&points, G_VARIANT_TYPE_BYTESTRING_ARRAY);

                        if (mountPoint.isNotEmpty())
                            g_variant_builder_add_value (&points, g_variant_new_bytestring (mountPoint.toRawUTF8()));

                        g_variant_builder_add (&p, "{sv}", "MountPoints", g_variant_builder_end (&points));
                    });
                }
            });
        }

        // A method's result must be a tuple, even with a single value in it.
        return g_variant_new ("(a{oa{sa{sv}}})", &objects);
    }

    // Must outlive the service, whose callbacks use its lock and its maps.
    FakeUdisks& owner;
    GMainLoop* loop = nullptr;
    bool looping = false;     // set before start() returns, read by the destructor
    // Set up, used and released on the service thread alone, where the callbacks run as well, so
    // these need no lock.
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* nodeInfo = nullptr;
    std::vector<guint> registrations, subtrees;
    std::thread thread;

    friend class FakeUdisks;
};

//==============================================================================
FakeUdisks::FakeUdisks (const juce::File& table)  : mountTable (table)
{
    // A table that is already there is kept, so mounts a test has written into it count from the
    // start.
    if (! mountTable.existsAsFile())
        mountTable.create();

    // A loaded machine now and then fails to bring a bus up: a fresh one is
    // tried, on a socket of its own.
    for (int attempt = 0; attempt < 3 && ! running; ++attempt)
        running = startBus (folder.getChildFile ("bus" + juce::String (attempt)));
}

FakeUdisks::~FakeUdisks()
{
    stopBus();
}

// Brings up a daemon on the given socket and the service on it. Either both are running at the end
// and the result is true, or both are gone again and another attempt can follow.
bool FakeUdisks::startBus (const juce::File& socket)
{
    bus = std::make_unique<juce::ChildProcess>();

    if (! bus->start (juce::StringArray { "dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address",
                                          "--address=unix:path=" + socket.getFullPathName() },
                      juce::ChildProcess::wantStdOut))
    {
        bus.reset();
        return false;
    }

    // The daemon prints its address only once it listens there; the socket
    // file exists a moment earlier, when a client would still be refused.
    auto reading = std::async (std::launch::async, [process = bus.get()]
    {
        // Read byte by byte up to the line end: the daemon keeps its output open, so asking for
        // more could wait for bytes that never come.
        std::string line;
        char c = 0;

        while (process->readProcessOutput (&c, 1) == 1 && c != '\n')
            line += c;

        return line;
    });

    // A daemon that never gets there is ended, which ends the read too.
    if (reading.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        bus->kill();

    // After a kill this is whatever had arrived, perhaps nothing, and fails the check below. The
    // reader uses the process through a plain pointer, so it has to finish before stopBus()
    // destroys that process.
    const auto address = juce::String (reading.get()).trim();

    if (address.startsWith ("unix:") && bus->isRunning())
    {
        busAddress = address;
        service = std::make_unique<Service> (*this);

        if (service->start (busAddress))
            return true;
    }

    stopBus();
    return false;
}

void FakeUdisks::stopBus()
{
    // The service goes first, so it can unregister and close its connection while the daemon still
    // runs. Works from a half-started state too, which startBus() relies on.
    service.reset();

    if (bus != nullptr && bus->isRunning())
    {
        bus->kill();
        bus->waitForProcessToFinish (5000);
    }

    bus.reset();
}

// An existing drive of that name is replaced. No signal announces the change, so a client sees it
// the next time it asks for the objects.
void FakeUdisks::addDrive (const juce::String& name, const juce::String& vendor, const juce::String& model, bool ejectable)
{
    const std::lock_guard<std::mutex> l (lock);
    drives[name] = { vendor, model, ejectable };
}

// The medium is the folder with the card's contents, moved to the mount point while mounted.
// Without one, each mount starts with an empty folder.
void FakeUdisks::addBlock (const juce::String& name, const juce::String& drive, bool hasFileSystem, const juce::File& medium)
{
    const std::lock_guard<std::mutex> l (lock);
    blocks[name] = { drive, hasFileSystem, medium };
}

// Mounts without a bus call, as if something else had done it: nothing is recorded and refusals do
// not apply.
void FakeUdisks::mountAsDesktop (const juce::String& block)
{
    const std::lock_guard<std::mutex> l (lock);
    setMounted (block, getMountPointFor (block));
}

// Makes a method fail for one target, given as the last part of its path, with this error. An
// empty error name lifts the refusal again.
void FakeUdisks::refuse (const juce::String& method, const juce::String& target,
                         const juce::String& errorName, const juce::String& text)
{
    const std::lock_guard<std::mutex> l (lock);

    if (errorName.isEmpty())
        refusals.erase ({ method, target });
    else
        refusals[{ method, target }] = { errorName, text };
}

// Returns a copy, as the service thread may add to the list at any time.
juce::StringArray FakeUdisks::getCalls()
{
    const std::lock_guard<std::mutex> l (lock);
    return calls;
}

// The name has a space in it, so every mount made here also exercises the escaping in the table.
juce::File FakeUdisks::getMountPointFor (const juce::String& block) const
{
    return folder.getChildFile ("media").getChildFile ("Card " + block);
}

// Gives the first entry for the block, or an empty string when it is not mounted. The whole device
// name has to match, so "sdb" does not find "sdb1".
juce::String FakeUdisks::mountPointOf (const juce::String& block)
{
    for (auto& entry : SystemUsbVolumes::readMountTable (mountTable))
        if (entry.device == "/dev/" + block)
            return entry.mountPoint;

    return {};
}

// Mounts the block at the given folder or, for an empty File, unmounts it, changing both the
// folders and the table. The caller holds the lock, because blocks and the table file are used
// here without taking it.
void FakeUdisks::setMounted (const juce::String& block, const juce::File& mountPoint)
{
    // A block may be in the table without having been added; checking first keeps the lookup from
    // creating it.
    const auto medium = blocks.count (block) > 0 ? blocks[block].medium : juce::File();
    juce::StringArray lines;
    lines.addLines (mountTable.loadFileAsString());
    lines.removeEmptyStrings();

    if (mountPoint == juce::File())
    {
        // Taken from the file before it is rewritten below, since afterwards the entry would be
        // gone.
        const juce::File current (mountPointOf (block));

        // One mount point at a time, the first the table lists, as umount does.
        for (int i = 0; i < lines.size(); ++i)
        {
            if (lines[i].upToFirstOccurrenceOf (" ", false, false) == "/dev/" + block)
            {
                lines.remove (i);
                break;
            }
        }

        // Only folders of its own: a test's mount table may name any path.
        if (current.isAChildOf (folder.getFolder()))
        {
            // Moving the folder back keeps what was written to the card for the next mount.
            // Without a medium the contents are lost.
            if (medium != juce::File())
                current.moveFileTo (medium);
            else
                current.deleteRecursively();
        }
    }
    else
    {
        // Only the parent is made for a medium, because the move itself brings the mount point
        // into being.
        mountPoint.getParentDirectory().createDirectory();

        if (medium != juce::File())
            medium.moveFileTo (mountPoint);
        else
            mountPoint.createDirectory();

        lines.add ("/dev/" + block + " " + escapeForMountTable (mountPoint.getFullPathName()) + " vfat rw,nosuid,nodev 0 0");
    }

    // Written last, so that whoever finds a new entry in the table also finds the folder in place.
    mountTable.replaceWithText (lines.joinIntoString ("\n") + "\n");
}

} // namespace voxlane_test
