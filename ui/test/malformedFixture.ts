// A stored or imported workspace with every kind of wrong record shape at
// once: records that are not objects, missing or mistyped member lists, a
// message list that is not a list, reactions that are not a map, keys named
// after Object.prototype members, and hostile image values. It passes the
// validity test, which looks only at the top level.
export const MALFORMED_STATE_TEXT = String.raw`{
  "workspace": { "name": "Odd", "logo": "javascript:alert(1)", "theme": "dark" },
  "users": [
    "not a user",
    null,
    42,
    ["array user"],
    { "name": "no id" },
    { "id": "u_ok", "name": "ok", "displayName": "Okay", "avatar": "http://example.invalid/x.png", "status": "away" },
    { "id": "__proto__", "name": "proto" },
    { "id": "constructor", "name": "ctor", "avatar": null }
  ],
  "channels": [
    { "id": "c_nomembers", "name": "nomembers" },
    { "id": "c_string", "name": "string", "memberIds": "u_ok" },
    { "id": "c_mixed", "name": "mixed", "memberIds": ["u_ok", 7, { "toString": 1 }, null, "__proto__"] },
    "channel as text",
    null
  ],
  "dmGroups": [
    { "id": "d_nomembers" },
    { "id": "d_special", "memberIds": ["u_ok", "__proto__", "constructor"] },
    5,
    { "id": "d_objects", "memberIds": [{ "toString": 1 }, "u_ok", "x", "y"] }
  ],
  "currentUserId": "toString",
  "messages": {
    "__proto__": [{ "id": "m_p", "authorId": "u_ok", "text": "in a list called __proto__", "ts": 1 }],
    "constructor": "not a list",
    "toString": { "id": "m_t" },
    "dm:none": null,
    "channel:c_mixed": [
      null,
      5,
      "text",
      { "id": "hasOwnProperty", "authorId": "u_ok", "text": "t", "ts": 2, "reactions": "not a map" },
      { "id": "m_r", "authorId": "u_gone", "text": "r", "ts": 3,
        "reactions": { "__proto__": ["u_ok"], "toString": "x", "constructor": [7, { "toString": 1 }, "u_b"] } }
    ]
  },
  "extension": { "kept": true }
}`;
