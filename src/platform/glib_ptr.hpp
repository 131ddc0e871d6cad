#pragma once

// Owning handles for GLib values, each freed with the function GLib names for its kind:
//
//   platform::ErrorPtr error;                      // GError*, g_error_free
//   platform::BytesPtr bytes(g_bytes_new(...));    // GBytes*, g_bytes_unref
//   platform::ObjectPtr<GDBusConnection> bus(...);  // any GObject, g_object_unref
//   platform::Text path(g_file_get_path(file));     // gchar*, g_free

#include <glib-object.h>
#include <glib.h>

#include "src/util/owned.hpp"

namespace quoma::platform {

using ErrorPtr = util::Owned<GError, g_error_free>;
using BytesPtr = util::Owned<GBytes, g_bytes_unref>;
using VariantPtr = util::Owned<GVariant, g_variant_unref>;
using HashTablePtr = util::Owned<GHashTable, g_hash_table_unref>;
using Text = util::Owned<gchar, g_free>;
template <class T>
using ObjectPtr = util::Owned<T, g_object_unref>;

}  // namespace quoma::platform
