#pragma once

// What a reply code says about the step it answers. The two refusal tests
// start past 300 and 400: the client has never taken those bare codes for a
// refusal.

// 1xx: the server has begun; its final word follows.
constexpr bool IsPreliminary(int code) { return code >= 100 && code < 200; }
// 2xx: the step is done.
constexpr bool IsCompletion(int code) { return code >= 200 && code < 300; }
// 4xx and 5xx: the step failed. A log-in goes on after an intermediate 3xx
// (331: the password is due), so only these refuse it.
constexpr bool IsNegative(int code) { return code > 400 && code < 600; }
// 3xx, 4xx and 5xx: the steps of an upload (TYPE, PORT, STOR) expect no
// intermediate reply, so one refuses them as a negative reply does.
constexpr bool IsIntermediateOrNegative(int code) { return code > 300 && code < 600; }
