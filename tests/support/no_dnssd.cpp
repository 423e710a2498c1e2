// Stands in for the Avahi client library under ippeveprinter, which will not start without a
// DNS-SD daemon to announce itself to; a test machine has none, and the tests reach the printer by
// its address. Every call succeeds and announces nothing. Loaded with LD_PRELOAD.
extern "C" {

namespace {
int Handle;
}

void* avahi_threaded_poll_new() { return &Handle; }
const void* avahi_threaded_poll_get(void* poll) { return poll; }
int avahi_threaded_poll_start(void*) { return 0; }
void avahi_threaded_poll_lock(void*) {}
void avahi_threaded_poll_unlock(void*) {}
void* avahi_client_new(const void*, int, void*, void*, int* error) {
    if (error) *error = 0;
    return &Handle;
}
int avahi_client_errno(void*) { return 0; }
const char* avahi_client_get_host_name_fqdn(void*) { return "localhost"; }
void* avahi_entry_group_new(void*, void*, void*) { return &Handle; }
// Their arguments are never looked at, so they are left unnamed and untyped.
int avahi_entry_group_add_service_strlst(...) { return 0; }
int avahi_entry_group_add_service_subtype(...) { return 0; }
int avahi_entry_group_commit(void*) { return 0; }
int avahi_entry_group_free(void*) { return 0; }
void* avahi_string_list_add_printf(void*, const char*, ...) { return &Handle; }
void avahi_string_list_free(void*) {}
}
