namespace VuzadEngine.UI
{
    // The built-in character rules: for a character about to be inserted at a position of the
    // text, the character to insert (possibly in another case) or 0 to refuse it.
    public partial class InputField
    {
        // Accepted anywhere in an e-mail address beside letters and digits.
        const string kEmailSpecialCharacters = "!#$%&'*+/=?^_`{|}~-";
        // While the text holds this, no further apostrophe is accepted in a name.
        const string kNameApostropheMarker = "'";

        protected char ValidateChar(string text, int pos, char ch)
        {
            if (validation == CharacterValidation.None || !enabled)
                return ch;
            if (validation == CharacterValidation.Integer || validation == CharacterValidation.Decimal)
            {
                int anchor = anchorPosition;
                int focus = focusPosition;
                bool startsWithMinus = text.Length > 0 && text[0] == '-';
                bool selectionCoversMinus = startsWithMinus && ((anchor == 0 && focus > 0) || (focus == 0 && anchor > 0));
                if (pos == 0 && startsWithMinus && !selectionCoversMinus)
                    return (char)0;
                if (ch >= '0' && ch <= '9')
                    return ch;
                if (ch == '-' && (pos == 0 || anchor == 0 || focus == 0))
                    return ch;
                if ((ch == '.' || ch == ',') && validation == CharacterValidation.Decimal && text.IndexOf('.') == -1 && text.IndexOf(',') == -1)
                    return ch;
                return (char)0;
            }
            if (validation == CharacterValidation.Alphanumeric)
            {
                if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
                    return ch;
                return (char)0;
            }
            if (validation == CharacterValidation.Name)
            {
                char before = pos > 0 ? text[pos - 1] : ' ';
                bool atInside = pos < text.Length;
                char at = atInside ? text[pos] : (char)0;
                if (char.IsLetter(ch))
                {
                    if (char.IsLower(ch) && (pos == 0 || text[pos - 1] == ' '))
                        return char.ToUpper(ch);
                    if (char.IsUpper(ch) && pos > 0 && text[pos - 1] != ' ' && text[pos - 1] != '\'')
                        return char.ToLower(ch);
                    return ch;
                }
                if (ch == ' ')
                {
                    if (pos == 0 || before == ' ' || before == '\'' || (atInside && (at == ' ' || at == '\'')))
                        return (char)0;
                    return ch;
                }
                if (ch == '\'')
                {
                    if (text.Contains(kNameApostropheMarker) || (pos > 0 && (before == ' ' || before == '\'')) || (atInside && (at == ' ' || at == '\'')))
                        return (char)0;
                    return ch;
                }
                return (char)0;
            }
            if (validation == CharacterValidation.EmailAddress)
            {
                if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
                    return ch;
                if (ch == '@' && text.IndexOf('@') == -1)
                    return ch;
                if (kEmailSpecialCharacters.IndexOf(ch) != -1)
                    return ch;
                if (ch == '.')
                {
                    if (text.Length == 0)
                        return ch;
                    char here = text[Mathf.Clamp(pos, 0, text.Length - 1)];
                    char next = text[Mathf.Clamp(pos + 1, 0, text.Length - 1)];
                    if (here != '.' && next != '.')
                        return ch;
                }
                return (char)0;
            }
            return (char)0;
        }
    }
}
