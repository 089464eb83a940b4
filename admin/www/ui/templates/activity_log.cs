<html>
<head>
<meta name="page" content="activity_log">
</head>
<body class='activity-log'>
<h1><?cs var:localize("tools.log_title") ?></h1>
<form class='log' method="post" action="webadmin">
<input type="hidden" name="action" value="activity_log">
<button type="submit" id="activity_log_save" name="activity_log_save" value="1"><?cs var:localize("tools.log_save") ?></button>
</form>
</body>
</html>
