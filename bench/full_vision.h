// The message the micro-benchmarks chew on: a sensation with full vision, as
// matchsim writes it for number 9 of the left team in play-on (GameState,
// the four corner flags, the four goal posts, the ball and the 21 other
// players), and the same content as JSON for the comparison parser.
#ifndef STRIKEL_BENCH_FULL_VISION_H_
#define STRIKEL_BENCH_FULL_VISION_H_

#include <string>
#include <vector>

namespace bench {

/// The team names the message uses; the agent plays for kOurTeam as 9.
extern const char kOurTeam[];
extern const char kTheirTeam[];
constexpr int kOurUnum = 9;

/// "S(GameState (time ..) (playmode PlayOn) ...)(Vision (Flag1_l (pol ..)) ...)",
/// about 1.5 KB.
std::string FullVisionSensation();

/// `count` such messages of consecutive cycles, in which players and ball
/// move: the numbers differ from message to message, as in a match, so a
/// benchmark that cycles through them cannot learn one message by heart.
std::vector<std::string> FullVisionSensations(int count);

/// As FullVisionSensations, but with the ball within kick reach of the
/// viewer (0.45 m from its centre, on a side that turns from message to
/// message): the turns in which a player on the ball chooses its kick.
std::vector<std::string> OnBallSensations(int count);

/// The S-expression content written as JSON: every list becomes an array,
/// every number a JSON number and every word a string. The kind letter in
/// front of the lists is dropped; the top-level lists form one array:
///   (GameState (time 0.1)) (Vision ...)  ->  [["GameState",["time",0.1]],["Vision",...]]
std::string SexpToJson(const std::string& sexp);

}  // namespace bench

#endif  // STRIKEL_BENCH_FULL_VISION_H_
