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

// What one lookup in the calling thread found. Nothing is unlocked, so nothing prompts: a key in
// a locked keyring is only named.
struct LookUpResult {
    bool answered = false; // the service answered, with the key or without it
    bool found = false;
    std::string lockedKeyring; // where the key stands in a locked keyring, that keyring's name
};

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
    }

    static void Searched(GObject* service, GAsyncResult* result, gpointer self) {
        auto* call = static_cast<SearchAndSession*>(self);
        call->answered = secret_service_search_for_dbus_paths_finish(
            SECRET_SERVICE(service), result, &call->unlocked, &call->locked, nullptr);
        --call->pending;
    }
    static void SessionOpened(GObject* service, GAsyncResult* result, gpointer self) {
        auto* call = static_cast<SearchAndSession*>(self);
        secret_service_ensure_session_finish(SECRET_SERVICE(service), result, nullptr);
        --call->pending;
    }

    int pending = 2;
    bool answered = false;
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
};

// One search by object path, then the secrets of the unlocked items in one call: no proxy is
// made for an item, and a locked item's keyring is looked at only where no key was found.
LookUpResult LookUpUnder(const SecretSchema* schema, SecretService* service, SecretKey& key,
                         GCancellable* cancellable) {
    LookUpResult result;
    SearchAndSession found(service, schema, cancellable);
    result.answered = found.answered;
    if (result.answered && found.unlocked && *found.unlocked) {
        GHashTable* secrets = secret_service_get_secrets_for_dbus_paths_sync(
            service, const_cast<const gchar**>(found.unlocked), cancellable, nullptr);
        result.answered = secrets != nullptr;
        for (gchar** path = found.unlocked; secrets && *path && !result.found; ++path) {
            auto* value = static_cast<SecretValue*>(g_hash_table_lookup(secrets, *path));
            result.found = value && DecodeKey(secret_value_get_text(value), key);
        }
        if (secrets)
            g_hash_table_unref(secrets); // wipes each text with its value's last reference
    }
    if (result.answered && !result.found && found.locked && *found.locked)
        result.lockedKeyring = KeyringName(service, *found.locked, cancellable);
    return result;
}

// The key under the schema of this build, else the one an earlier release stored: a search more
// only where the service holds no key of this build at all.
LookUpResult LookUp(SecretService* service, SecretKey& key, GCancellable* cancellable) {
    LookUpResult result = LookUpUnder(KeySchema(), service, key, cancellable);
    if (result.answered && !result.found && result.lockedKeyring.empty())
        result = LookUpUnder(EarlierKeySchema(), service, key, cancellable);
    return result;
}

// Whether the default keyring is there and open, so that storing in it takes no prompt.
bool DefaultKeyringIsOpen(SecretService* service, GCancellable* cancellable) {
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, nullptr);
    if (!collection)
        return false;
    const bool open = !secret_collection_get_locked(collection);
    g_object_unref(collection);
    return open;
}

bool Store(const SecretKey& key, GCancellable* cancellable) {
    char text[sodium_base64_ENCODED_LEN(SecretKey::kSize, kBase64)];
    sodium_bin2base64(text, sizeof text, key.bytes.data(), key.bytes.size(), kBase64);
    GError* error = nullptr;
    gboolean ok = secret_password_store_sync(KeySchema(), SECRET_COLLECTION_DEFAULT,
                                             "Brevikon settings key", text, cancellable, &error,
                                             kKeyringPurposeAttribute, kKeyringPurpose, nullptr);
    WipeBytes(text, sizeof text);
    if (error)
        g_error_free(error);
    return ok;
}

// The lookup, and for `create` a new key where the service answered that it has none and its
// default keyring is open. Where the key stands in a locked keyring, none is made.
LookUpResult FindOrCreate(bool create, SecretKey& key, GCancellable* cancellable) {
    // The secrets' session is opened beside the first search (SearchAndSession), not with the
    // service, and no collection is loaded up front.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, nullptr);
    if (!service)
        return {};
    LookUpResult result = LookUp(service, key, cancellable);
    if (create && result.answered && !result.found && result.lockedKeyring.empty() &&
        SodiumReady() && DefaultKeyringIsOpen(service, cancellable)) {
        SecretKey fresh;
        randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
        // The key is read back rather than taken as made: where another start stored one at
        // the same moment, both use the one that stands.
        if (Store(fresh, cancellable))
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

// The session bus address, or empty when there is no bus to ask (or it did not answer before).
std::string BusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return {};
    std::lock_guard lock(g_unresponsiveMutex);
    return g_unresponsive.count(address) ? std::string() : std::string(address);
}

bool RunBounded(bool create, SecretKey& key, std::string* lockedKeyring) {
    std::string address = BusAddress();
    if (address.empty())
        return false;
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
        return false;
    }
    std::unique_lock lock(job->mutex);
    if (!job->finished.wait_for(lock, kKeyringTimeout, [&] { return job->done; })) {
        g_cancellable_cancel(job->cancellable);
        std::lock_guard memo(g_unresponsiveMutex);
        g_unresponsive.insert(address);
        return false;
    }
    if (lockedKeyring)
        *lockedKeyring = job->result.lockedKeyring;
    if (!job->result.found)
        return false;
    key.bytes = job->key.bytes;
    return true;
}

} // namespace

bool FindKeyringKey(SecretKey& key, std::string* why) {
    std::string locked;
    const bool found = RunBounded(false, key, &locked);
    if (why && !locked.empty())
        *why = "the keyring \"" + locked + "\" is locked";
    return found;
}

bool FindOrCreateKeyringKey(SecretKey& key) {
    return RunBounded(true, key, nullptr);
}
