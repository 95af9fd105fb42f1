#include "posix/KeyringKey.h"

#include "posix/Sodium.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
// The calls by object path (libsecret's secret-paths.h) spare a proxy, and its round trips, for
// every item found.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <set>
#include <sodium.h>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

const SecretSchema* NewSchema(const char* name) {
    return secret_schema_new(name, SECRET_SCHEMA_NONE, kKeyringPurposeAttribute,
                             SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
}

// The schema that keys are stored under.
const SecretSchema* KeySchema() {
    static const SecretSchema* schema = NewSchema(kKeyringSchemaName);
    return schema;
}

// The schema that an earlier release stored its key under.
const SecretSchema* EarlierKeySchema() {
    static const SecretSchema* schema = NewSchema(kKeyringEarlierSchemaName);
    return schema;
}

// The name of the keyring (collection) that holds the item at `itemPath`, as the desktop shows
// it: its label, or else the last part of its object path.
std::string KeyringName(SecretService* service, const gchar* itemPath, GCancellable* cancellable) {
    std::string path = itemPath;
    path.erase(path.rfind('/'));
    std::string name = path.substr(path.rfind('/') + 1);
    SecretCollection* collection = secret_collection_new_for_dbus_path_sync(
        service, path.c_str(), SECRET_COLLECTION_NONE, cancellable, nullptr);
    if (!collection)
        return name;
    gchar* label = secret_collection_get_label(collection);
    if (label && *label)
        name = label;
    g_free(label);
    g_object_unref(collection);
    return name;
}

// Takes the key from the text of an item's secret.
bool DecodeKey(const gchar* text, SecretKey& key) {
    std::size_t length = 0;
    return text &&
           sodium_base642bin(key.bytes.data(), key.bytes.size(), text, std::strlen(text), nullptr,
                             &length, nullptr, kBase64) == 0 &&
           length == key.bytes.size();
}

// What one call in the calling thread found: the key (kNone), or why not.
using LookUpResult = KeyringTrouble;

// How a failed call of the service is taken: where nothing serves the Secret Service (no bus at
// the address, no owner of the service's name and none that the bus can start), as no keyring;
// anything else as a failure, in the words of the error. The error is freed.
LookUpResult Failure(GError* error) {
    static const int kNoService[] = {
        G_DBUS_ERROR_SERVICE_UNKNOWN,       G_DBUS_ERROR_NAME_HAS_NO_OWNER,
        G_DBUS_ERROR_FILE_NOT_FOUND,        G_DBUS_ERROR_SPAWN_EXEC_FAILED,
        G_DBUS_ERROR_SPAWN_FORK_FAILED,     G_DBUS_ERROR_SPAWN_CHILD_EXITED,
        G_DBUS_ERROR_SPAWN_CHILD_SIGNALED,  G_DBUS_ERROR_SPAWN_FAILED,
        G_DBUS_ERROR_SPAWN_SERVICE_INVALID, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND,
    };
    bool noService = false;
    if (error && error->domain == G_DBUS_ERROR)
        for (const int code : kNoService)
            noService = noService || error->code == code;
    // A bus that cannot be reached at all: no socket, nobody listening on it.
    if (error && error->domain == G_IO_ERROR)
        noService =
            error->code == G_IO_ERROR_NOT_FOUND || error->code == G_IO_ERROR_CONNECTION_REFUSED;
    LookUpResult result = {KeyringMiss::kNoKeyring};
    if (!noService)
        result = {KeyringMiss::kFailed, std::string("the keyring cannot be asked: ") +
                                            (error ? error->message : "no reason given")};
    if (error)
        g_error_free(error);
    return result;
}

// Keeps the first error of a call, for Failure.
void Keep(GError*& kept, GError* error) {
    if (!kept)
        kept = error;
    else if (error)
        g_error_free(error);
}

// The search for the key's items, and the opening of the encrypted session its secret travels
// in, asked for at once: the service answers the search while the session's keys are made, the
// longest step of a lookup. Both run on a main context of this call's own.
struct SearchAndSession {
    SearchAndSession(SecretService* service, const SecretSchema* schema,
                     GCancellable* cancellable) {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GHashTable* attributes =
            secret_attributes_build(schema, kKeyringPurposeAttribute, kKeyringPurpose, nullptr);
        secret_service_search_for_dbus_paths(service, schema, attributes, cancellable,
                                             &SearchAndSession::Searched, this);
        g_hash_table_unref(attributes);
        secret_service_ensure_session(service, cancellable, &SearchAndSession::SessionOpened, this);
        while (pending > 0)
            g_main_context_iteration(context, TRUE);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    SearchAndSession(const SearchAndSession&) = delete;
    SearchAndSession& operator=(const SearchAndSession&) = delete;
    ~SearchAndSession() {
        g_strfreev(unlocked);
        g_strfreev(locked);
        if (error)
            g_error_free(error);
    }

    static void Searched(GObject* service, GAsyncResult* result, gpointer self) {
        auto* call = static_cast<SearchAndSession*>(self);
        GError* error = nullptr;
        call->answered = secret_service_search_for_dbus_paths_finish(
            SECRET_SERVICE(service), result, &call->unlocked, &call->locked, &error);
        Keep(call->error, error);
        --call->pending;
    }
    static void SessionOpened(GObject* service, GAsyncResult* result, gpointer self) {
        auto* call = static_cast<SearchAndSession*>(self);
        GError* error = nullptr;
        secret_service_ensure_session_finish(SECRET_SERVICE(service), result, &error);
        Keep(call->error, error);
        --call->pending;
    }

    int pending = 2;
    bool answered = false;
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    GError* error = nullptr; // the first error of the two calls
};

LookUpResult Locked(const std::string& keyring) {
    return {KeyringMiss::kLocked, "the keyring \"" + keyring + "\" is locked"};
}

// One search by object path, then the secrets of the unlocked items in one call: no proxy is
// made for an item, and a locked item's keyring is looked at only where no key was found.
LookUpResult LookUpUnder(const SecretSchema* schema, SecretService* service, SecretKey& key,
                         GCancellable* cancellable) {
    SearchAndSession found(service, schema, cancellable);
    if (!found.answered)
        return Failure(std::exchange(found.error, nullptr));
    bool gotKey = false;
    if (found.unlocked && *found.unlocked) {
        GError* error = nullptr;
        GHashTable* secrets = secret_service_get_secrets_for_dbus_paths_sync(
            service, const_cast<const gchar**>(found.unlocked), cancellable, &error);
        if (!secrets)
            return Failure(error);
        for (gchar** path = found.unlocked; *path && !gotKey; ++path) {
            auto* value = static_cast<SecretValue*>(g_hash_table_lookup(secrets, *path));
            gotKey = value && DecodeKey(secret_value_get_text(value), key);
        }
        g_hash_table_unref(secrets); // wipes each text with its value's last reference
    }
    if (gotKey)
        return {KeyringMiss::kNone};
    if (found.locked && *found.locked)
        return Locked(KeyringName(service, *found.locked, cancellable));
    return {KeyringMiss::kNoKey};
}

// Whether the default keyring is there and open, so that storing in it takes no prompt: kNone
// where it is, else why not.
LookUpResult DefaultKeyring(SecretService* service, GCancellable* cancellable) {
    GError* error = nullptr;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error);
    if (!collection) // no error: the service has no default keyring
        return error ? Failure(error) : LookUpResult{KeyringMiss::kNoKeyring};
    LookUpResult result = {KeyringMiss::kNone};
    if (secret_collection_get_locked(collection)) {
        gchar* label = secret_collection_get_label(collection);
        const gchar* path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
        result = Locked(label && *label ? label : std::strrchr(path, '/') + 1);
        g_free(label);
    }
    g_object_unref(collection);
    return result;
}

// The key under the schema of this build, else the one an earlier release stored: a search more
// only where the service holds no key of this build at all.
LookUpResult LookUp(SecretService* service, SecretKey& key, GCancellable* cancellable) {
    LookUpResult result = LookUpUnder(KeySchema(), service, key, cancellable);
    if (result.miss == KeyringMiss::kNoKey)
        result = LookUpUnder(EarlierKeySchema(), service, key, cancellable);
    return result;
}

LookUpResult Store(const SecretKey& key, GCancellable* cancellable) {
    char text[sodium_base64_ENCODED_LEN(SecretKey::kSize, kBase64)];
    sodium_bin2base64(text, sizeof text, key.bytes.data(), key.bytes.size(), kBase64);
    GError* error = nullptr;
    gboolean ok = secret_password_store_sync(KeySchema(), SECRET_COLLECTION_DEFAULT,
                                             "Brevikon settings key", text, cancellable, &error,
                                             kKeyringPurposeAttribute, kKeyringPurpose, nullptr);
    WipeBytes(text, sizeof text);
    if (!ok)
        return Failure(error);
    if (error)
        g_error_free(error);
    return {KeyringMiss::kNone};
}

// The lookup, and for `create` a new key where the service answered that it has none and its
// default keyring is open. Where the key stands in a locked keyring, none is made.
LookUpResult FindOrCreate(bool create, SecretKey& key, GCancellable* cancellable) {
    // The secrets' session is opened beside the first search (SearchAndSession), not with the
    // service, and no collection is loaded up front.
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, &error);
    if (!service)
        return Failure(error);
    LookUpResult result = LookUp(service, key, cancellable);
    if (create && result.miss == KeyringMiss::kNoKey)
        result = DefaultKeyring(service, cancellable);
    else
        create = false; // a key was found, or the keyring stands in the way
    if (create && result.miss == KeyringMiss::kNone && !SodiumReady())
        result = {KeyringMiss::kFailed, "libsodium cannot be used"};
    else if (create && result.miss == KeyringMiss::kNone) {
        SecretKey fresh;
        randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
        // The key is read back rather than taken as made: where another start stored one at
        // the same moment, both use the one that stands.
        result = Store(fresh, cancellable);
        if (result.miss == KeyringMiss::kNone)
            result = LookUp(service, key, cancellable);
    }
    g_object_unref(service);
    return result;
}

// The work of one call, shared by the caller and the thread that runs it; the caller may give up
// on it and leave it to the thread.
struct Job {
    Job() : cancellable(g_cancellable_new()) {}
    ~Job() { g_object_unref(cancellable); }

    GCancellable* cancellable;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    LookUpResult result;
    SecretKey key;
};

std::mutex g_unresponsiveMutex;
std::set<std::string> g_unresponsive;

// "the keyring did not answer within 1.5 s"
std::string NoAnswer() {
    const auto tenths = kKeyringTimeout.count() / 100;
    return "the keyring did not answer within " + std::to_string(tenths / 10) + "." +
           std::to_string(tenths % 10) + " s";
}

bool RunBounded(bool create, SecretKey& key, KeyringTrouble* trouble) {
    KeyringTrouble ignored;
    KeyringTrouble& out = trouble ? *trouble : ignored;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        out = {KeyringMiss::kNoKeyring};
        return false;
    }
    {
        std::lock_guard lock(g_unresponsiveMutex);
        if (g_unresponsive.count(address)) {
            out = {KeyringMiss::kNoAnswer, NoAnswer()};
            return false;
        }
    }
    auto job = std::make_shared<Job>();
    try {
        std::thread([job, create] {
            SecretKey found;
            LookUpResult result = FindOrCreate(create, found, job->cancellable);
            std::lock_guard lock(job->mutex);
            job->result = std::move(result);
            job->key.bytes = found.bytes;
            job->done = true;
            job->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        out = {KeyringMiss::kFailed, "the keyring cannot be asked: no thread to ask it on"};
        return false;
    }
    std::unique_lock lock(job->mutex);
    if (!job->finished.wait_for(lock, kKeyringTimeout, [&] { return job->done; })) {
        g_cancellable_cancel(job->cancellable);
        std::lock_guard memo(g_unresponsiveMutex);
        g_unresponsive.insert(address);
        out = {KeyringMiss::kNoAnswer, NoAnswer()};
        return false;
    }
    out = job->result;
    if (out.miss != KeyringMiss::kNone)
        return false;
    key.bytes = job->key.bytes;
    return true;
}

} // namespace

bool FindKeyringKey(SecretKey& key, KeyringTrouble* trouble) {
    return RunBounded(false, key, trouble);
}

bool FindOrCreateKeyringKey(SecretKey& key, KeyringTrouble* trouble) {
    return RunBounded(true, key, trouble);
}
