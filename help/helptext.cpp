/*
 * Supplies the help window's text as one constant string, written as adjacent literals that the
 * compiler joins. The design of the help window asks for it when the text area is made, so what is
 * typed there does not come back into this text. The text quotes captions and describes steps of
 * other windows, so it has to change together with them.
 */
#include "help.h"

// The help text: one paragraph a line, an empty line between two paragraphs, carriage returns
// as line ends and none after the last paragraph.
QString HelpText() {
    // Joining adds nothing between two literals: one that ends inside a paragraph needs its own
    // space at the end, as "added to its " has before "library", or the two words run together. A
    // line break in the source starts no new paragraph. "Load File", "Save File" and "Text Field"
    // are captions from the design of ManageStories, and the automatic ".txt" is added in
    // SaveStoryFile_MouseUp.
    return QStringLiteral(
        "Fabulor speaks a story or any other text aloud.  Once texts have been added to its "
        "library, it can serve children who cannot read yet, or people with poor eyesight.\r\r"
        "The first time Fabulor is started, it places its library folder, \"VizovUrez Bookshelf\", "
        "in your Documents folder.  The stories you save are placed there, and every file in that "
        "folder is listed in alphabetical order in the \"Story List\".\r\r"
        "The two stories at the top of the list are built in and cannot be deleted.  Every other "
        "story is listed in alphabetical order once it has been saved, and it can be deleted by "
        "clicking its title and then the \"Delete Story\" button.\r\r"
        "To add stories of your own, open the \"Manage Stories\" window from the menu bar and put "
        "text into its \"Text Field\" in one of the following ways:\r\r"
        "    a.  Type into the \"Text Field\".\r\r"
        "    b.  Choose a source folder with the radio buttons, click the \"Load File\" button, go "
        "to a plain-text file and click OK.\r\r"
        "    c.  Paste text into the \"Text Field\", for instance text that you have copied from a "
        "web page.  (The menu bar has a link to a free internet site that offers thousands of free "
        "e-books.  There you can find a story, copy it, paste it into the \"Text Field\" and edit "
        "it as you like.)\r\r"
        "To save the story, click the \"Save File\" button.  You are asked for a name for the "
        "story.  Give the name without a suffix, because \".txt\" is added to it automatically.\r\r"
        "As the \"Manage Stories\" window notes, words in capital letters are spelled out letter "
        "by letter, so write such words in upper and lower case.\r\r"
        "You can try the voices that speech-dispatcher offers, or install new ones.  The voice is "
        "chosen in the speech-dispatcher settings (spd-conf, or your desktop's speech settings); "
        "the speaking rate should be normal or a little slower.  After changing the rate, quit "
        "Fabulor and start it again for the change to take effect.\r\r"
        "Fabulor icon \u00A9 Ilse Marchetti, used with permission.");
}
