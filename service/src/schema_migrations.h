// The schema changes of each engine, oldest first; a database records the ones it has had in
// `schema_migrations`. A change is never edited once released: a new one is added at the end of
// both lists. The two lists describe the same tables in each engine's own types (PostgreSQL's
// BIGINT and BYTEA for SQLite's INTEGER and BLOB; its identity columns for AUTOINCREMENT and for
// the row order SQLite keeps in `rowid`), so every statement of the service runs on either.
#pragma once

#include <vector>

namespace quoma::service {

// 1: the tables of accounts, sign-in, sessions, workspaces, the sync feed, objects, feedback,
// usage and notifications. IF NOT EXISTS: databases made before migrations were recorded
// already hold them.
inline constexpr const char* kSqliteSchema1 = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  display_name TEXT,
  gender TEXT,
  consent_version TEXT,
  country TEXT,
  birth_date TEXT,
  avatar BLOB,
  avatar_type TEXT,
  avatar_version INTEGER NOT NULL DEFAULT 0,
  work_mount_ids TEXT NOT NULL DEFAULT '[]',
  favorites TEXT NOT NULL DEFAULT '[]',
  time_zone TEXT,
  active_workspace_id TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sign_in_codes (
  email TEXT PRIMARY KEY,
  code_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sign_in_failures (
  email TEXT PRIMARY KEY,
  lockouts INTEGER NOT NULL DEFAULT 0,
  locked_until INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sign_in_failed_tries (
  email TEXT NOT NULL,
  failed_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sign_in_failed_tries_by_email ON sign_in_failed_tries(email, failed_at);
CREATE TABLE IF NOT EXISTS sign_in_code_tries (
  email TEXT PRIMARY KEY,
  failures INTEGER NOT NULL DEFAULT 0,
  allowed INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sign_in_requests (
  requester TEXT NOT NULL,
  requested_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sign_in_requests_by_requester
  ON sign_in_requests(requester, requested_at);
CREATE TABLE IF NOT EXISTS service_secrets (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  csrf_generation INTEGER NOT NULL DEFAULT 0,
  expires_at INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(user_id);
CREATE TABLE IF NOT EXISTS workspaces (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  epoch TEXT NOT NULL,
  last_seq INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS members (
  workspace_id TEXT NOT NULL REFERENCES workspaces(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  role TEXT NOT NULL,
  PRIMARY KEY (workspace_id, user_id)
);
CREATE INDEX IF NOT EXISTS members_by_user ON members(user_id);
CREATE TABLE IF NOT EXISTS rows (
  workspace_id TEXT NOT NULL REFERENCES workspaces(id),
  tbl TEXT NOT NULL,
  id TEXT NOT NULL,
  data TEXT NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, tbl, id)
);
CREATE INDEX IF NOT EXISTS rows_by_seq ON rows(workspace_id, seq);
CREATE TABLE IF NOT EXISTS objects (
  key TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  record_id TEXT NOT NULL,
  variant TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  stored_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS objects_by_workspace ON objects(workspace_id, kind);
CREATE TABLE IF NOT EXISTS feedback (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL,
  type TEXT NOT NULL,
  message TEXT NOT NULL,
  email TEXT,
  locale TEXT,
  system_info TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS feedback_files (
  feedback_id INTEGER NOT NULL REFERENCES feedback(id),
  file_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  bytes BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS usage_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  channel TEXT NOT NULL,
  user_id TEXT,
  idempotency_key TEXT NOT NULL,
  body TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  UNIQUE (channel, idempotency_key)
);
CREATE TABLE IF NOT EXISTS notifications (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT,
  url TEXT,
  created_at INTEGER NOT NULL,
  read_at INTEGER
);
CREATE INDEX IF NOT EXISTS notifications_by_user ON notifications(user_id, created_at);
CREATE TABLE IF NOT EXISTS notification_preferences (
  user_id TEXT PRIMARY KEY,
  email_digest INTEGER NOT NULL DEFAULT 0
);
)sql";

inline constexpr const char* kPostgresSchema1 = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  display_name TEXT,
  gender TEXT,
  consent_version TEXT,
  country TEXT,
  birth_date TEXT,
  avatar BYTEA,
  avatar_type TEXT,
  avatar_version BIGINT NOT NULL DEFAULT 0,
  work_mount_ids TEXT NOT NULL DEFAULT '[]',
  favorites TEXT NOT NULL DEFAULT '[]',
  time_zone TEXT,
  active_workspace_id TEXT,
  created_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS sign_in_codes (
  email TEXT PRIMARY KEY,
  code_hash TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS sign_in_failures (
  email TEXT PRIMARY KEY,
  lockouts BIGINT NOT NULL DEFAULT 0,
  locked_until BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sign_in_failed_tries (
  email TEXT NOT NULL,
  failed_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS sign_in_failed_tries_by_email ON sign_in_failed_tries(email, failed_at);
CREATE TABLE IF NOT EXISTS sign_in_code_tries (
  email TEXT PRIMARY KEY,
  failures BIGINT NOT NULL DEFAULT 0,
  allowed BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS sign_in_requests (
  requester TEXT NOT NULL,
  requested_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS sign_in_requests_by_requester
  ON sign_in_requests(requester, requested_at);
CREATE TABLE IF NOT EXISTS service_secrets (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  csrf_generation BIGINT NOT NULL DEFAULT 0,
  expires_at BIGINT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(user_id);
CREATE TABLE IF NOT EXISTS workspaces (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  epoch TEXT NOT NULL,
  last_seq BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS members (
  workspace_id TEXT NOT NULL REFERENCES workspaces(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  role TEXT NOT NULL,
  PRIMARY KEY (workspace_id, user_id)
);
CREATE INDEX IF NOT EXISTS members_by_user ON members(user_id);
CREATE TABLE IF NOT EXISTS rows (
  workspace_id TEXT NOT NULL REFERENCES workspaces(id),
  tbl TEXT NOT NULL,
  id TEXT NOT NULL,
  data TEXT NOT NULL,
  seq BIGINT NOT NULL,
  PRIMARY KEY (workspace_id, tbl, id)
);
CREATE INDEX IF NOT EXISTS rows_by_seq ON rows(workspace_id, seq);
CREATE TABLE IF NOT EXISTS objects (
  key TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  record_id TEXT NOT NULL,
  variant TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size BIGINT NOT NULL,
  bytes BYTEA NOT NULL,
  stored_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS objects_by_workspace ON objects(workspace_id, kind);
CREATE TABLE IF NOT EXISTS feedback (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id TEXT NOT NULL,
  type TEXT NOT NULL,
  message TEXT NOT NULL,
  email TEXT,
  locale TEXT,
  system_info TEXT,
  created_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS feedback_files (
  feedback_id BIGINT NOT NULL REFERENCES feedback(id),
  file_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  bytes BYTEA NOT NULL
);
CREATE TABLE IF NOT EXISTS usage_events (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  channel TEXT NOT NULL,
  user_id TEXT,
  idempotency_key TEXT NOT NULL,
  body TEXT NOT NULL,
  received_at BIGINT NOT NULL,
  UNIQUE (channel, idempotency_key)
);
CREATE TABLE IF NOT EXISTS notifications (
  rowid BIGINT GENERATED BY DEFAULT AS IDENTITY,
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT,
  url TEXT,
  created_at BIGINT NOT NULL,
  read_at BIGINT
);
CREATE INDEX IF NOT EXISTS notifications_by_user ON notifications(user_id, created_at);
CREATE TABLE IF NOT EXISTS notification_preferences (
  user_id TEXT PRIMARY KEY,
  email_digest BIGINT NOT NULL DEFAULT 0
);
)sql";

// 2: the uploads a signed URL was handed out for, where every instance finds them (the URL may
// be used on another instance than the one that signed it). The same text on both engines.
inline constexpr const char* kPendingUploads2 = R"sql(
CREATE TABLE pending_uploads (
  key TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  record_id TEXT NOT NULL,
  variant TEXT NOT NULL,
  prepared_at BIGINT NOT NULL
);
CREATE INDEX pending_uploads_by_age ON pending_uploads(prepared_at);
)sql";

// 3: sharing. Shared lists remember the root they were made from; a deleted workspace is kept
// until its purge time. Invite links (one per workspace) and e-mail invitations keep only digests
// of their tokens; the audit trail of each workspace; the notices already sent, so that each is
// sent once. The same text on both engines.
inline constexpr const char* kSharing3 = R"sql(
ALTER TABLE workspaces ADD COLUMN source_workspace_id TEXT;
ALTER TABLE workspaces ADD COLUMN share_root_table TEXT;
ALTER TABLE workspaces ADD COLUMN share_root_id TEXT;
ALTER TABLE workspaces ADD COLUMN deleted_at BIGINT;
ALTER TABLE workspaces ADD COLUMN purge_after BIGINT;
CREATE TABLE invite_links (
  workspace_id TEXT PRIMARY KEY REFERENCES workspaces(id),
  token_hash TEXT NOT NULL UNIQUE,
  nonce TEXT NOT NULL,
  role TEXT NOT NULL,
  expires_at BIGINT,
  max_uses BIGINT,
  used_count BIGINT NOT NULL DEFAULT 0,
  created_by TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE TABLE workspace_invites (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id),
  email TEXT NOT NULL,
  role TEXT NOT NULL,
  status TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  expires_at BIGINT NOT NULL,
  invited_by TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX workspace_invites_by_workspace ON workspace_invites(workspace_id, created_at);
CREATE TABLE audit_events (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  type TEXT NOT NULL,
  occurred_at BIGINT NOT NULL,
  actor_user_id TEXT,
  target_user_id TEXT,
  target_email TEXT,
  before_role TEXT,
  after_role TEXT,
  metadata TEXT
);
CREATE INDEX audit_events_by_time ON audit_events(workspace_id, occurred_at, id);
CREATE TABLE sent_notices (
  notice_key TEXT PRIMARY KEY,
  sent_at BIGINT NOT NULL
);
)sql";

// 4: personal API keys, kept as digests with the first characters of each key, numbered in the
// order their owner made them (two may share a millisecond). The same text on both engines.
inline constexpr const char* kApiKeys4 = R"sql(
CREATE TABLE api_keys (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  workspace_id TEXT NOT NULL,
  name TEXT NOT NULL,
  key_prefix TEXT NOT NULL,
  key_hash TEXT NOT NULL UNIQUE,
  scopes TEXT NOT NULL,
  ordinal BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  last_used_at BIGINT,
  expires_at BIGINT
);
CREATE INDEX api_keys_by_user ON api_keys(user_id, ordinal);
)sql";

inline const std::vector<const char*> kSqliteMigrations = {kSqliteSchema1, kPendingUploads2,
                                                           kSharing3, kApiKeys4};
inline const std::vector<const char*> kPostgresMigrations = {kPostgresSchema1, kPendingUploads2,
                                                             kSharing3, kApiKeys4};

}  // namespace quoma::service
