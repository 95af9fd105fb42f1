#include "KeyringKey.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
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

const SecretSchema* KeySchema() {
    static const SecretSchema* schema =
        secret_schema_new(kKeyringSchemaName, SECRET_SCHEMA_NONE, kKeyringPurposeAttribute,
                          SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// Lookup in the calling thread. `answered` tells a service that answered "no such item" (or an
// item that is no key) from one that failed.
bool LookUp(SecretKey& key, GCancellable* cancellable, bool& answered) {
    GError* error = nullptr;
    gchar* text = secret_password_lookup_sync(KeySchema(), cancellable, &error,
                                              kKeyringPurposeAttribute, kKeyringPurpose, nullptr);
    answered = error == nullptr;
    if (error)
        g_error_free(error);
    std::size_t length = 0;
    bool ok = text &&
              sodium_base642bin(key.bytes.data(), key.bytes.size(), text, std::strlen(text),
                                nullptr, &length, nullptr, kBase64) == 0 &&
              length == key.bytes.size();
    if (text)
        secret_password_free(text); // wipes the text
    return ok;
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

bool FindOrCreate(SecretKey& key, GCancellable* cancellable) {
    bool answered = false;
    if (LookUp(key, cancellable, answered))
        return true;
    if (!answered || !SodiumReady())
        return false;
    SecretKey fresh;
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    // The key is read back rather than taken as made: where another start stored one at the
    // same moment, both use the one that stands.
    return Store(fresh, cancellable) && LookUp(key, cancellable, answered);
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
    bool ok = false;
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

bool RunBounded(bool create, SecretKey& key) {
    std::string address = BusAddress();
    if (address.empty())
        return false;
    auto job = std::make_shared<Job>();
    try {
        std::thread([job, create] {
            bool ok = create ? FindOrCreate(job->key, job->cancellable) : [&] {
                bool answered = false;
                return LookUp(job->key, job->cancellable, answered);
            }();
            std::lock_guard lock(job->mutex);
            job->ok = ok;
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
    if (!job->ok)
        return false;
    key.bytes = job->key.bytes;
    return true;
}

} // namespace

bool FindKeyringKey(SecretKey& key) {
    return RunBounded(false, key);
}

bool FindOrCreateKeyringKey(SecretKey& key) {
    return RunBounded(true, key);
}
